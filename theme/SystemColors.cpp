/*
 * Derives label and control colours from a given palette, and builds the light and dark palettes
 * themselves. Functions taking a QPalette follow whatever colours it holds, while the reds choose
 * between fixed values by Appearance. For a whole palette, one list of shades per appearance goes
 * through build(), which spreads it over the three colour groups.
 */
#include "theme/SystemColors.h"

#include "theme/AppColors.h"
#include "theme/ColorMath.h"

namespace cadrel::theme::SystemColors {

using ColorMath::withOpacity;

QColor label(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}
// Both text tiers stay readable (4.5:1) on the window, the list and the content surfaces in
// light and dark; the tertiary one is still the fainter.
QColor secondaryLabel(const QPalette& palette) {
    return withOpacity(label(palette), 0.75);
}
QColor tertiaryLabel(const QPalette& palette) {
    return withOpacity(label(palette), 0.65);
}
QColor quaternaryLabel(const QPalette& palette) {
    return withOpacity(label(palette), 0.1);
}
QColor windowBackground(const QPalette& palette) {
    return palette.color(QPalette::Window);
}

QColor controlBorder(const QPalette& palette) {
    QColor text = label(palette);
    // Window text can be translucent (alpha 217 in the palettes built below), so the border is
    // mixed from its opaque form.
    text.setAlpha(255);
    return ColorMath::mixed(windowBackground(palette), text, 0.45);
}
QColor controlFill(const QPalette& palette) {
    return palette.color(QPalette::Button);
}

QColor red(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}
QColor redFill(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(214, 58, 49) : QColor(217, 50, 41);
}
QColor redText(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(255, 101, 92) : QColor(161, 37, 30);
}

namespace {

// Both palettes fill this by position and every field is a QColor, so reordering the fields would
// still compile but assign the wrong colours.
struct Shades {
    QColor window, text, base, alternateBase, button, disabledText, link, highlightedText;
};

QPalette build(const Shades& s, Appearance appearance) {
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabling changes only the three roles that use this value; in the light palette their
        // alpha drops from 217 to 64. Tooltip and placeholder text keep deriving from the normal
        // text colour in every group.
        const QColor text = group == QPalette::Disabled ? s.disabledText : s.text;
        p.setColor(group, QPalette::Window, s.window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, s.base);
        p.setColor(group, QPalette::AlternateBase, s.alternateBase);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, s.button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::ToolTipBase, s.base);
        p.setColor(group, QPalette::ToolTipText, s.text);
        // Views draw their secondary texts (counts, footers, captions) in this role: it has to read.
        p.setColor(group, QPalette::PlaceholderText, withOpacity(s.text, 0.65));
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Link, s.link);
        p.setColor(group, QPalette::LinkVisited, s.link);
        // The accent is resolved from the appearance argument, not from the shades, so callers
        // must pass a matching pair.
        p.setColor(group, QPalette::Highlight, AppColors::accentFill().resolve(appearance));
        p.setColor(group, QPalette::HighlightedText, s.highlightedText);
        // Bevel tones are scaled from the button colour. The light palette's button is already
        // white, so Light and Midlight stay white, while Mid falls to about 196 and Dark to about
        // 159.
        p.setColor(group, QPalette::Light, s.button.lighter(130));
        p.setColor(group, QPalette::Midlight, s.button.lighter(115));
        p.setColor(group, QPalette::Mid, s.button.darker(130));
        p.setColor(group, QPalette::Dark, s.button.darker(160));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

} // namespace

QPalette lightPalette() {
    return build({QColor(236, 236, 236), QColor(0, 0, 0, 217), QColor(255, 255, 255), QColor(244, 245, 245),
                  QColor(255, 255, 255), QColor(0, 0, 0, 64), QColor(0, 104, 218), Qt::white},
                 Appearance::light);
}

QPalette darkPalette() {
    return build({QColor(30, 30, 30), QColor(255, 255, 255, 217), QColor(31, 31, 33), QColor(38, 38, 40),
                  QColor(55, 55, 57), QColor(255, 255, 255, 64), QColor(65, 156, 255), Qt::white},
                 Appearance::dark);
}

QPalette palette(Appearance appearance) {
    return appearance == Appearance::dark ? darkPalette() : lightPalette();
}

} // namespace cadrel::theme::SystemColors
