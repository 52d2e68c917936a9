#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace cadrel::app {

// Receives the cadrel:// links opened in the application. The one link it acts on is the
// password-reset link, whose token it holds for whoever asks for the new password.
class DeepLinkHandler : public QObject {
    Q_OBJECT
public:
    explicit DeepLinkHandler(QObject* parent = nullptr);

    // The link as opened, e.g. "cadrel://reset?token=…"; anything else is ignored silently.
    void handle(const QString& link);

    std::optional<QString> pendingPasswordResetToken() const { return m_pendingPasswordResetToken; }
    void setPendingPasswordResetToken(std::optional<QString> token);

signals:
    void pendingPasswordResetTokenChanged();
    // A link asked to bring the application to the front.
    void activationRequested();

private:
    std::optional<QString> m_pendingPasswordResetToken;
};

} // namespace cadrel::app
