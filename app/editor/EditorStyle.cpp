/*
 * Gives the editor form its look: sheet() builds one stylesheet whose rules pick widgets by class
 * and object name, and the two helpers make labels that carry such names. Colours are resolved
 * when sheet() runs, so the string is a snapshot and has to be built and set again after a change
 * between light and dark. A rule reaches a widget only while the name here and the name set on the
 * widget agree.
 */
#include "app/editor/EditorStyle.h"

#include "theme/Appearance.h"
#include "theme/ColorMath.h"
#include "theme/MacDesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>

namespace cadrel::app::EditorStyle {

namespace T = theme::MacDesignTokens;

namespace {

using theme::ColorMath::css;

// Alpha runs from 0 to 1 and replaces the alpha the colour had; it does not scale it.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

} // namespace

QString sheet(const QWidget* form) {
    const theme::Appearance appearance = theme::appearanceOf(form);
    const QColor surface = T::surface().resolve(appearance);
    const QColor hairline = T::hairline().resolve(appearance);
    // Text comes from the form's palette and not from a token, so the shades derived from it
    // follow the palette too: secondary text is the same colour at 60 per cent.
    const QColor text = form->palette().color(QPalette::WindowText);
    const QColor secondary = withAlpha(text, 0.6);
    QString s;
    // Each rule has its own arg() call before it is appended, so its place markers start again at
    // %1 and a new rule does not shift the others.
    s += QStringLiteral(
             "QLabel#caption { color: %1; font-size: 10.5pt; font-weight: 600; letter-spacing: 0.5px; }")
             .arg(css(secondary));
    s += QStringLiteral("QLabel#required, QLabel#error { color: %1; }")
             .arg(css(T::pinkText().resolve(appearance)));
    s += QStringLiteral("QLabel#note { color: %1; }").arg(css(T::blueText().resolve(appearance)));
    s += QStringLiteral("QLabel#hint { color: %1; }").arg(css(T::orangeText().resolve(appearance)));
    s += QStringLiteral("QLabel#count { color: %1; font-weight: 500; }")
             .arg(css(T::indigoText().resolve(appearance)));
    s += QStringLiteral("QLabel#secondary { color: %1; }").arg(css(secondary));
    s += QStringLiteral("QLabel#good { color: %1; font-weight: 500; }")
             .arg(css(T::greenText().resolve(appearance)));
    // Tokens used without resolve(), like this one, take no appearance and give one value for
    // light and dark.
    s += QStringLiteral("QLabel#dot { background: %1; border-radius: 2px; }").arg(css(T::indigo()));
    s += QStringLiteral(
             "QLineEdit#field, QPlainTextEdit#field { background: %1; color: %2; border: 1px solid %3;"
             " border-radius: 8px; padding: 6px 8px; }")
             .arg(css(surface), css(text), css(hairline));
    // Only the border changes; the other properties still come from the plain #field rule. Qt
    // matches the property when the widget is polished, so a widget already shown must be polished
    // again after "invalid" changes.
    s += QStringLiteral("QLineEdit#field[invalid=\"true\"], QPlainTextEdit#field[invalid=\"true\"] {"
                        " border: 1px solid %1; }")
             .arg(css(T::pink()));
    s += QStringLiteral("QLineEdit#tagField { background: transparent; border: none; color: %1; }")
             .arg(css(text));
    s += QStringLiteral("QFrame#tagBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
             .arg(css(surface), css(hairline));
    s += QStringLiteral("QToolButton#pill { color: %1; background: %2; border: none; border-radius: 10px;"
                        " padding: 3px 8px; font-weight: 500; }")
             .arg(css(T::indigoText().resolve(appearance)), css(T::indigoTint()));
    // Overrides the text colour alone; fill, radius and padding stay those of the #pill rule.
    s += QStringLiteral("QToolButton#pill:disabled { color: %1; }").arg(css(withAlpha(T::indigo(), 0.5)));
    s += QStringLiteral("QToolButton#generate { color: %1; background: %2; border: none; border-radius: 10px;"
                        " padding: 3px 8px; font-weight: 500; }")
             .arg(css(T::greenText().resolve(appearance)), css(T::greenTint()));
    // Matched on a dynamic property as well, so the same repolish is needed when "running"
    // changes.
    s += QStringLiteral("QToolButton#generate[running=\"true\"] { color: %1; background: %2; }")
             .arg(css(T::pinkText().resolve(appearance)), css(T::pinkTint()));
    s += QStringLiteral("QToolButton#chip { color: %1; background: transparent; border: 1px solid %2;"
                        " border-radius: 8px; padding: 6px 10px; font-weight: 500; }")
             .arg(css(withAlpha(text, 0.85)), css(hairline));
    // One arg() call fills both places of %1, which keeps border and fill the same colour.
    s += QStringLiteral("QToolButton#chip:checked { color: white; background: %1; border-color: %1; }")
             .arg(css(T::blueFill()));
    s += QStringLiteral("QFrame#panel { background: %1; border: 1px solid %2; border-radius: 10px; }")
             .arg(css(withAlpha(T::indigo(), 0.06)), css(withAlpha(T::indigo(), 0.3)));
    // Lets the panel's tint show behind its labels. With one id and two class names this selector
    // outranks one such as QLabel#dot, so a background set by that rule does not show inside a
    // panel.
    s += QStringLiteral("QFrame#panel QLabel { border: none; background: transparent; }");
    s += QStringLiteral("QLabel#panelTitle { color: %1; font-weight: 700; letter-spacing: 0.5px; }")
             .arg(css(T::indigoText().resolve(appearance)));
    s += QStringLiteral("QFrame#bottomBar { border-top: 1px solid %1; }").arg(css(hairline));
    s += QStringLiteral("QPushButton#save { color: white; background: %1; border: none; border-radius: 8px;"
                        " padding: 0 16px; min-height: 30px; font-weight: 600; }")
             .arg(css(T::blueFill()));
    s += QStringLiteral("QPushButton#save:disabled { background: %1; }")
             .arg(css(withAlpha(T::blueFill(), 0.4)));
    s += QStringLiteral("QPushButton#cancel { color: %1; background: %2; border: none; border-radius: 8px;"
                        " padding: 0 14px; min-height: 30px; font-weight: 500; }")
             .arg(css(withAlpha(text, 0.85)), css(withAlpha(QColor(Qt::gray), 0.16)));
    s += QStringLiteral("QToolButton#close { color: %1; background: %2; border: none; border-radius: 8px;"
                        " min-width: 28px; min-height: 28px; }")
             .arg(css(secondary), css(withAlpha(QColor(Qt::gray), 0.12)));
    s += QStringLiteral("QToolButton#disclosure { color: %1; border: none; background: transparent;"
                        " font-weight: 600; letter-spacing: 0.5px; }")
             .arg(css(secondary));
    s += QStringLiteral("QLabel#badge18 { color: %1; background: %2; border-radius: 4px; padding: 1px 5px;"
                        " font-weight: 700; }")
             .arg(css(T::pinkText().resolve(appearance)), css(T::pinkTint()));
    s += QStringLiteral("QWidget#advancedFields { border-left: 2px solid %1; }")
             .arg(css(T::hairlineSubtle().resolve(appearance)));
    return s;
}

// The labels are children of the returned row and go with it. Without a parent, the caller owns
// the row until it is put into a widget's layout.
QWidget* fieldCaption(const QString& text, bool required, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(text.toUpper(), row);
    caption->setObjectName(QStringLiteral("caption"));
    // Without this QLabel guesses the format, and a caption that looks like markup would be
    // rendered instead of shown as typed.
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    if (required) {
        auto* star = new QLabel(QStringLiteral("*"), row);
        star->setObjectName(QStringLiteral("required"));
        layout->addWidget(star);
    }
    // Takes up the spare width, so the star stays 2 pixels from the caption instead of drifting
    // away from it.
    layout->addStretch(1);
    return row;
}

// The object name chooses the rule in sheet(), for example "error" or "note"; a name with no rule
// there leaves the label with its inherited look.
QLabel* plainLabel(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace cadrel::app::EditorStyle
