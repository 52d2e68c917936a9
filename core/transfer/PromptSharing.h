#pragma once

#include "core/sync/BackgroundWriter.h"
#include "core/transfer/ShareError.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace cadrel::core {

class APIClient;
class LibraryStore;
class LocalWrites;
struct Prompt;

// A prompt's public link, online only: each change goes straight to the service, then the prompt
// is fetched again and written into the store; nothing is queued. Owned by the composition root,
// so a change finishes when the sheet that started it closes. Main thread only.
class PromptSharing : public QObject {
    Q_OBJECT

public:
    // The read-back is written through a writer of the account that asked: once that account ended
    // here (sign-out, another account) it is not stored.
    PromptSharing(APIClient& api, LocalWrites& writes, QObject* parent = nullptr);

    // Creates the link, or changes its protection: a password protects it, none clears the
    // password. The password goes into the request only; it is neither logged nor kept.
    // The sheet offers no expiry; the link lasts until revoked. Gives the mapped failure, none on
    // success.
    QCoro::Task<std::optional<ShareError>> share(qint64 promptId, std::optional<QString> password,
                                                 std::optional<qint64> expiresInDays = std::nullopt);
    QCoro::Task<std::optional<ShareError>> revoke(qint64 promptId);
    // "Refresh library": asks the sync engine for a pull.
    void refreshLibrary();

    // Writes the service's record, read by the job that took `readBy`, into the store. A prompt
    // with local changes still waiting to be sent, or one whose change was answered since the job
    // started, takes only the share state and the counters, so no edit of the user's is lost.
    static void applyRefetched(LibraryStore& store, const Prompt& record, const BackgroundWriter& readBy);
    // <dashboard>/share/<token> (the token percent-encoded as one path segment); none unless the
    // dashboard is an http or https address.
    static std::optional<QUrl> link(const QUrl& dashboard, const QString& token);

private:
    QCoro::Task<> refetch(qint64 promptId, BackgroundWriter writer);
    // Runs the work and gives what it threw, mapped; none when it succeeded.
    static QCoro::Task<std::optional<ShareError>> mapped(QCoro::Task<> work);

    APIClient& m_api;
    LocalWrites& m_writes;
};

} // namespace cadrel::core
