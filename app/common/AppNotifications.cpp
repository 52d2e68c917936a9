/*
 * Translates between AppNotification values and the string names used on the notification centre,
 * with one table serving both directions. Posting turns a value into its name; observing hears
 * each post on the centre, turns the name back and forwards only those the table knows. A prompt
 * id travels in the user info under objectKey, where promptId() reads it back.
 */
#include "app/common/AppNotifications.h"

#include "core/api/NotificationCenter.h"

#include <array>

namespace cadrel::app {
namespace {

struct Entry {
    AppNotification notification;
    QLatin1String name;
};

// A new enumerator needs a row here: without one, name() gives an empty string and observe() drops
// the post, because fromName() finds no match.
constexpr std::array entries{
    Entry{AppNotification::showKeyboardShortcuts, QLatin1String("CadrelShowKeyboardShortcuts")},
    Entry{AppNotification::quickPanelDidShow, QLatin1String("CadrelQuickPanelDidShow")},
    Entry{AppNotification::quickPanelDidEnterFillMode, QLatin1String("CadrelQuickPanelDidEnterFillMode")},
    Entry{AppNotification::quickPanelRequestNewPrompt, QLatin1String("CadrelQuickPanelRequestNewPrompt")},
    Entry{AppNotification::quickPanelRequestNewFromAI, QLatin1String("CadrelQuickPanelRequestNewFromAI")},
    Entry{AppNotification::openPlaygroundPane, QLatin1String("CadrelOpenPlaygroundPane")},
    Entry{AppNotification::loadPromptIntoPlayground, QLatin1String("CadrelLoadPromptIntoPlayground")},
};

} // namespace

QLatin1String AppNotifications::name(AppNotification notification) {
    for (const Entry& entry : entries) {
        if (entry.notification == notification)
            return entry.name;
    }
    return {};
}

std::optional<AppNotification> AppNotifications::fromName(const QString& name) {
    for (const Entry& entry : entries) {
        if (name == entry.name)
            return entry.notification;
    }
    return std::nullopt;
}

void AppNotifications::post(AppNotification notification) {
    core::NotificationCenter::instance().post(name(notification));
}

void AppNotifications::postLoadPromptIntoPlayground(qint64 promptId) {
    core::NotificationCenter::instance().post(name(AppNotification::loadPromptIntoPlayground),
                                              {{objectKey, promptId}});
}

std::optional<qint64> AppNotifications::promptId(const QVariantMap& userInfo) {
    bool ok = false;
    // A missing key yields an invalid QVariant, whose conversion clears ok, so the caller gets
    // nullopt and not id 0.
    const qint64 id = userInfo.value(objectKey).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QMetaObject::Connection AppNotifications::observe(QObject* context, Observer observer) {
    // With context as the receiver, Qt drops the connection when context is destroyed, so the
    // observer may capture it.
    return QObject::connect(
        &core::NotificationCenter::instance(), &core::NotificationCenter::posted, context,
        [observer = std::move(observer)](const QString& name, const QVariantMap& userInfo) {
            if (const std::optional<AppNotification> n = fromName(name))
                observer(*n, userInfo);
        });
}

} // namespace cadrel::app
