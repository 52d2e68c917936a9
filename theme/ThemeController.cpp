/*
 * Chooses between a preferred appearance, the desktop's colour scheme and the platform palette.
 * The constructor, the setter and the source's change signal all end in apply(), which installs
 * the palette and announces a change.
 */
#include "theme/ThemeController.h"

#include "theme/ColorSchemeSource.h"
#include "theme/IndicatorStyle.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"

#include <QApplication>

namespace cadrel::theme {

// The platform palette is copied before apply() can replace it; later it is the only way back.
ThemeController::ThemeController(ColorSchemeSource* source, QObject* parent)
    : QObject(parent), m_source(source), m_platformPalette(QApplication::palette()),
      m_appearance(appearanceOf(m_platformPalette)) {
    IndicatorStyle::install();
    if (source) {
        if (!source->parent())
            source->setParent(this);
        connect(source, &ColorSchemeSource::colorSchemeChanged, this, &ThemeController::apply);
    }
    apply();
}

void ThemeController::setPreferredAppearance(std::optional<Appearance> appearance) {
    m_preferred = appearance;
    apply();
}

std::optional<Appearance> ThemeController::requestedAppearance() const {
    if (m_preferred)
        return m_preferred;
    switch (m_source ? m_source->colorScheme() : ColorScheme::noPreference) {
    case ColorScheme::dark:
        return Appearance::dark;
    case ColorScheme::light:
        return Appearance::light;
    case ColorScheme::noPreference:
        break;
    }
    return std::nullopt;
}

void ThemeController::apply() {
    const std::optional<Appearance> requested = requestedAppearance();
    // Both start absent, so with no request the palette is left untouched. A later dark-to-absent
    // change differs and restores the platform's.
    if (requested != m_installed) {
        QApplication::setPalette(requested ? SystemColors::palette(*requested) : m_platformPalette);
        m_installed = requested;
    }
    const Appearance effective = requested.value_or(appearanceOf(m_platformPalette));
    SymbolImage::useIconTheme(effective == Appearance::dark);
    // Compares what is drawn, not what was asked: going from absent on a dark platform to dark
    // emits nothing.
    if (effective != m_appearance) {
        m_appearance = effective;
        emit appearanceChanged(effective);
    }
}

} // namespace cadrel::theme
