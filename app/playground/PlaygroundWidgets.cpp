/*
 * Builds the labels and hairlines and turns colours into style-sheet text. The caption is a
 * plainLabel with its own font, and the divider formats its colour with css.
 */
#include "app/playground/PlaygroundWidgets.h"

#include "theme/ColorMath.h"
#include "theme/MacDesignTokens.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

namespace cadrel::app::PlaygroundWidgets {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent, bool secondary) {
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default, so a text holding HTML tags would be rendered instead
    // of shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent) {
    QFont font = theme::TextStyles::systemFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return plainLabel(text, font, parent, true);
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("hairline"));
    line->setFixedHeight(1);
    // The hairline's colour follows the appearance, also when it changes while the line is shown.
    QPointer<QFrame> guard = line;
    // The binding hangs on the parent, not the line, so it can run after the line is deleted; the
    // guarded pointer is then null and nothing happens.
    theme::ThemeBinding::bind(parent, [guard, parent] {
        if (guard)
            guard->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                     .arg(css(theme::MacDesignTokens::hairline().resolve(parent))));
    });
    return line;
}

QString css(const QColor& color) {
    return theme::ColorMath::css(color);
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

} // namespace cadrel::app::PlaygroundWidgets
