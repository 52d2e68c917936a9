/*
 * Creates labels and tints symbols through theme bindings, which hold a colour function rather
 * than a fixed colour.
 */
#include "app/outputs/OutputTone.h"

#include "theme/SymbolImage.h"
#include "theme/ThemeBinding.h"

#include <QAbstractButton>
#include <QLabel>

namespace cadrel::app::OutputTone {

QLabel* label(const QString& text, const QFont& font, ColorOf color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The default format guesses at rich text; with plain text, content that looks like HTML shows
    // its tags as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    theme::ThemeBinding::bindColor(parent, label, QPalette::WindowText, color);
    return label;
}

// The binding watches the widget itself (its palette is inherited) and goes with it.
void symbolIcon(QAbstractButton* button, const QString& symbol, int size, ColorOf color) {
    theme::ThemeBinding::bind(button, [button, symbol, size, color] {
        // Palette and pixel ratio are read each time the binding runs, so the picture is tinted
        // afresh instead of reusing an old colour.
        button->setIcon(QIcon(theme::SymbolImage::tinted(
            theme::SymbolImage::icon(symbol), size, color(button->palette()), button->devicePixelRatioF())));
    });
}

void symbolPicture(QLabel* label, const QString& symbol, int size, ColorOf color) {
    theme::ThemeBinding::bind(label, [label, symbol, size, color] {
        label->setPixmap(theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), size,
                                                    color(label->palette()), label->devicePixelRatioF()));
    });
}

} // namespace cadrel::app::OutputTone
