#pragma once

#include "theme/Appearance.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

#include <optional>

namespace cadrel::theme {

class ColorSchemeSource;

// Decides the appearance the application draws in and installs the matching palette: a preferred
// appearance (the user's light or dark choice) wins; without one the desktop's colour scheme
// applies, and when the desktop states none the platform's own palette stays.
class ThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(cadrel::theme::Appearance appearance READ appearance NOTIFY appearanceChanged)
public:
    // Takes ownership of a source that has no parent.
    explicit ThemeController(ColorSchemeSource* source, QObject* parent = nullptr);

    std::optional<Appearance> preferredAppearance() const { return m_preferred; }
    void setPreferredAppearance(std::optional<Appearance> appearance);

    Appearance appearance() const { return m_appearance; }

signals:
    void appearanceChanged(cadrel::theme::Appearance appearance);

private:
    void apply();
    // Absent: keep the platform's palette.
    std::optional<Appearance> requestedAppearance() const;

    QPointer<ColorSchemeSource> m_source;
    QPalette m_platformPalette;
    std::optional<Appearance> m_preferred;
    std::optional<Appearance> m_installed; // the palette we put in place, if any
    Appearance m_appearance;
};

} // namespace cadrel::theme
