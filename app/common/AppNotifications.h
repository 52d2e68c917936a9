#pragma once

#include <QLatin1String>
#include <QMetaObject>
#include <QVariantMap>

#include <functional>
#include <optional>

class QObject;

namespace cadrel::app {

// The notifications the application's subsystems exchange on the process-wide notification centre
// without knowing each other. Post and observe them through here, never by their raw names.
enum class AppNotification {
    showKeyboardShortcuts,
    quickPanelDidShow,
    quickPanelDidEnterFillMode,
    quickPanelRequestNewPrompt,
    quickPanelRequestNewFromAI,
    openPlaygroundPane,
    // Carries the prompt's id (promptId()).
    loadPromptIntoPlayground,
};

class AppNotifications {
public:
    // The name on the notification centre.
    static QLatin1String name(AppNotification notification);
    static std::optional<AppNotification> fromName(const QString& name);

    static void post(AppNotification notification);
    static void postLoadPromptIntoPlayground(qint64 promptId);
    // The prompt id a loadPromptIntoPlayground notification carries.
    static std::optional<qint64> promptId(const QVariantMap& userInfo);

    using Observer = std::function<void(AppNotification notification, const QVariantMap& userInfo)>;
    // Calls observer for each of these notifications while context lives.
    static QMetaObject::Connection observe(QObject* context, Observer observer);

    static constexpr QLatin1String objectKey{"object"};
};

} // namespace cadrel::app
