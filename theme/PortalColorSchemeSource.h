#pragma once

#include "theme/ColorSchemeSource.h"

#include <QDBusConnection>

class QDBusVariant;

namespace cadrel::theme {

// Reads org.freedesktop.appearance color-scheme from the desktop portal's settings and follows
// its changes. Without a session bus or a portal it stays at "no preference", so the palette
// decides. The first answer arrives asynchronously (start-up never waits on D-Bus).
class PortalColorSchemeSource : public ColorSchemeSource {
    Q_OBJECT
public:
    explicit PortalColorSchemeSource(QObject* parent = nullptr);
    PortalColorSchemeSource(const QDBusConnection& bus, QObject* parent = nullptr);

    ColorScheme colorScheme() const override { return m_scheme; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else no preference.
    static ColorScheme fromPortalValue(const QVariant& value);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void requestCurrent();
    void update(ColorScheme scheme);

    QDBusConnection m_bus;
    ColorScheme m_scheme = ColorScheme::noPreference;
};

} // namespace cadrel::theme
