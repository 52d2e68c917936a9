#include "app/shell/DeepLinkHandler.h"

#include <QRegularExpression>
#include <QUrl>

namespace cadrel::app {

DeepLinkHandler::DeepLinkHandler(QObject* parent) : QObject(parent) {}

namespace {

// The host as written: QUrl folds it to lower case, and only "reset" exactly is a reset link.
QString writtenHost(const QString& link) {
    const QLatin1String prefix("cadrel://");
    if (!link.startsWith(prefix))
        return {};
    const qsizetype end = link.indexOf(QRegularExpression(QStringLiteral("[/?#]")), prefix.size());
    return link.mid(prefix.size(), end < 0 ? -1 : end - prefix.size());
}

} // namespace

void DeepLinkHandler::handle(const QString& link) {
    // The scheme and host are checked on the text, before QUrl folds their case.
    if (writtenHost(link) != QLatin1String("reset"))
        return;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery())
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
