#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace cadrel::core {
class APIClient;
class AuthService;
class LocalWrites;
} // namespace cadrel::core

namespace cadrel::app {

// Saves text selected in another application as a new draft prompt ("CadrelMac --save-selection",
// handed to the running instance). The request is answered at once; the prompt is then created on
// the service and cached. Outcomes the user must hear about arrive as userMessage().
class ServicesProvider : public QObject {
    Q_OBJECT
public:
    struct Services {
        core::APIClient* api = nullptr;
        core::LocalWrites* writes = nullptr;
        core::AuthService* auth = nullptr;
    };

    static inline const QString noTextMessage = QStringLiteral("No text selected.");
    static inline const QString notReadyMessage =
        QStringLiteral("Cadrel isn't ready. Try again in a moment.");
    static inline const QString signedOutMessage =
        QStringLiteral("Sign in to Cadrel to save the selected text as a prompt.");
    static inline const QString tooLargeMessage =
        QStringLiteral("The selected text is too large to save as a prompt.");

    explicit ServicesProvider(QObject* parent = nullptr);

    bool hasServices() const { return m_services.api != nullptr; }
    void setServices(const Services& services) { m_services = services; }

    // Told once how the save ended: nothing when the prompt was created, else why not.
    using Completion = std::function<void(const std::optional<QString>& failure)>;

    // Nothing when the save has started; otherwise why it could not (also sent as userMessage()).
    // `done` hears the final outcome, so the start that asked can exit with it.
    std::optional<QString> saveSelection(const QString& text, Completion done = {});
    // A selection another start could not hand over: nothing is saved, the user is told why.
    std::optional<QString> refuseTooLargeSelection(Completion done = {});

signals:
    void saved(qint64 promptId);
    // A message for the user (a tray notification): why a selection was not saved.
    void userMessage(const QString& title, const QString& message);

private:
    void createPrompt(QString text, Completion done);
    std::optional<QString> refuse(const QString& message, const Completion& done);

    Services m_services;
};

} // namespace cadrel::app
