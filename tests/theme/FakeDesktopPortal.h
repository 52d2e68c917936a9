/*
 * Plays the portal's side of a colour-scheme exchange in tests: Read() answers from one stored
 * number, and change() replaces that number and then signals it.
 */
#pragma once

#include <QDBusVariant>
#include <QObject>

namespace cadrel::test {

// The desktop portal's settings interface, holding one colour-scheme value.
class FakeDesktopPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakeDesktopPortal(uint colorScheme, QObject* parent = nullptr)
        : QObject(parent), m_colorScheme(colorScheme) {}

    void change(const QString& group, const QString& key, uint value) {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            m_colorScheme = value;
        // Sent for every group and key, though only the colour-scheme key updates the stored
        // value.
        emit SettingChanged(group, key, QDBusVariant(value));
    }

public slots:
    // Read() answers with the value inside one more variant.
    QDBusVariant Read(const QString& group, const QString& key) {
        // Other keys get an empty string in the same double wrapping, not an error.
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_colorScheme)));
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    uint m_colorScheme;
};

} // namespace cadrel::test
