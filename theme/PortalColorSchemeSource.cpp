/*
 * Turns the desktop portal's colour scheme setting into a ColorScheme and reports when it changes.
 * The constructor subscribes to the change signal and then asks for the current value without
 * blocking; the reply and later signals both pass through fromPortalValue() into update(), the one
 * place that sets the stored scheme and emits.
 */
#include "theme/PortalColorSchemeSource.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace cadrel::theme {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Read() wraps the value in one variant more than the signal does; peel every layer.
QVariant unwrap(QVariant value) {
    // The exact type check stops the loop at the first value that is not itself a QDBusVariant: a
    // variant in a variant holding 1 takes two rounds and yields 1.
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

PortalColorSchemeSource::PortalColorSchemeSource(QObject* parent)
    : PortalColorSchemeSource(QDBusConnection::sessionBus(), parent) {}

PortalColorSchemeSource::PortalColorSchemeSource(const QDBusConnection& bus, QObject* parent)
    : ColorSchemeSource(parent), m_bus(bus) {
    if (!m_bus.isConnected())
        return;
    // The string-based hook looks the slot's argument types up by name; QDBusVariant is only known by
    // name once registered, and without that the hook fails.
    qRegisterMetaType<QDBusVariant>();
    const bool hooked =
        m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    if (!hooked)
        qWarning("Cannot follow the desktop's colour scheme: %s", qPrintable(m_bus.lastError().message()));
    // Asked after the hook is in place, so a change made between the two steps is not missed.
    requestCurrent();
}

ColorScheme PortalColorSchemeSource::fromPortalValue(const QVariant& value) {
    bool ok = false;
    const uint number = unwrap(value).toUInt(&ok);
    // An invalid or non-numeric value counts as no preference, as does 0 or 3 below.
    if (!ok)
        return ColorScheme::noPreference;
    switch (number) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return ColorScheme::noPreference;
    }
}

void PortalColorSchemeSource::requestCurrent() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    // The call gives up after 5000 ms. An error or an empty reply leaves the scheme as it was;
    // with this object as context, the lambda never runs once it is destroyed.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            update(fromPortalValue(reply.arguments().constFirst()));
    });
}

void PortalColorSchemeSource::onSettingChanged(const QString& group, const QString& key,
                                               const QDBusVariant& value) {
    // The signal is shared by the portal's other settings, so their changes are dropped here.
    if (group == appearanceGroup && key == colorSchemeKey)
        update(fromPortalValue(value.variant()));
}

void PortalColorSchemeSource::update(ColorScheme scheme) {
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit colorSchemeChanged(scheme);
}

} // namespace cadrel::theme
