#pragma once

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace cadrel::core {

// The process-wide notification centre: broadcasts named notifications between subsystems that
// do not know each other. Lives on the main thread; a post from another thread is delivered there.
// Observers that must run after the poster has finished connect with Qt::QueuedConnection.
class NotificationCenter : public QObject {
    Q_OBJECT

public:
    static NotificationCenter& instance();

    void post(const QString& name, const QVariantMap& userInfo = {});

signals:
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    NotificationCenter();
};

namespace Notifications {
// Posted by the service client when a request sent with the held token is answered with 401.
inline constexpr QLatin1String authSessionExpired{"CadrelCore.authSessionExpired"};
} // namespace Notifications

} // namespace cadrel::core
