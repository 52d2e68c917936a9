#include "app/shell/DeepLinkHandler.h"

#include <QUrl>

namespace cadrel::app {

DeepLinkHandler::DeepLinkHandler(QObject* parent) : QObject(parent) {}

void DeepLinkHandler::handle(const QString& link) {
    // QUrl folds the scheme to lower case, so the exact spelling is checked on the text.
    if (!link.startsWith(QLatin1String("cadrel:")))
        return;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return;
    if (url.host() != QLatin1String("reset") || !url.hasQuery())
        return;
    // The first "token" item wins; "token" alone has no value, while "token=" is an empty one.
    for (const QString& item : url.query(QUrl::FullyEncoded).split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QString name = QUrl::fromPercentEncoding(item.left(equals).toUtf8());
        if (name != QLatin1String("token"))
            continue;
        if (equals < 0)
            return;
        setPendingPasswordResetToken(QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()));
        emit activationRequested();
        return;
    }
}

void DeepLinkHandler::setPendingPasswordResetToken(std::optional<QString> token) {
    if (token == m_pendingPasswordResetToken)
        return;
    m_pendingPasswordResetToken = std::move(token);
    emit pendingPasswordResetTokenChanged();
}

} // namespace cadrel::app
