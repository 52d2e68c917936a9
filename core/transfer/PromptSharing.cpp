/*
 * Changes a prompt's public link on the service and then reads the prompt back into the local
 * store. Both kinds of change follow one path: take a writer, send the request, fetch the record,
 * store it. Whatever throws along the way ends up in mapped(), which hands the caller a ShareError
 * instead of an exception.
 */
#include "core/transfer/PromptSharing.h"

#include "core/api/APIClient.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/ServiceRecords.h"
#include "core/sync/SyncEngine.h"

namespace cadrel::core {

PromptSharing::PromptSharing(APIClient& api, LocalWrites& writes, QObject* parent)
    : QObject(parent), m_api(api), m_writes(writes) {}

QCoro::Task<std::optional<ShareError>> PromptSharing::share(qint64 promptId, std::optional<QString> password,
                                                            std::optional<qint64> expiresInDays) {
    // Only an absent password asks for clearing; an empty but present string is sent on as a
    // password.
    const bool clearPassword = !password.has_value();
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // parameters in its own frame while captures stay in the lambda object.
    co_return co_await mapped([](PromptSharing& self, qint64 id, std::optional<QString> secret, bool clear,
                                 std::optional<qint64> days) -> QCoro::Task<> {
        // Taken before the first co_await, so it belongs to the account that asked even if another
        // signs in while the request is under way.
        const BackgroundWriter writer = self.m_writes.backgroundWriter();
        co_await self.m_api.sharePrompt(id, std::move(secret), clear, days);
        co_await self.refetch(id, writer);
    }(*this, promptId, std::move(password), clearPassword, expiresInDays));
}

QCoro::Task<std::optional<ShareError>> PromptSharing::revoke(qint64 promptId) {
    co_return co_await mapped([](PromptSharing& self, qint64 id) -> QCoro::Task<> {
        const BackgroundWriter writer = self.m_writes.backgroundWriter();
        co_await self.m_api.unsharePrompt(id);
        co_await self.refetch(id, writer);
    }(*this, promptId));
}

// A failed read-back is reported like a failed request, so an error here does not prove that the
// link on the service is unchanged.
QCoro::Task<std::optional<ShareError>> PromptSharing::mapped(QCoro::Task<> work) {
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return ShareError::from(failure);
    co_return std::nullopt;
}

void PromptSharing::refreshLibrary() {
    m_writes.sync().requestPull();
}

QCoro::Task<> PromptSharing::refetch(qint64 promptId, BackgroundWriter writer) {
    const Prompt record = co_await m_api.getPrompt(promptId);
    LibraryStore& store = m_writes.store();
    // The link changed on the service, but the sheet shows what the store holds: a store that could
    // not take the new state fails the change rather than leaving the old link shown as done. A
    // read-back refused because its account ended is dropped quietly.
    if (!writer.record([&] { applyRefetched(store, record, writer); }) && m_writes.lastStoreFailure())
        throw *m_writes.lastStoreFailure();
}

void PromptSharing::applyRefetched(LibraryStore& store, const Prompt& record,
                                   const BackgroundWriter& readBy) {
    ServiceRecords(store, readBy).storePrompt(record, ServiceRecords::WhileHeld::serviceFields);
}

std::optional<QUrl> PromptSharing::link(const QUrl& dashboard, const QString& token) {
    const QString scheme = dashboard.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || dashboard.host().isEmpty() || token.isEmpty())
        return std::nullopt;
    QUrl url = dashboard;
    // The path is handled in encoded form throughout, so a token's slash cannot become a
    // separator: path "/app" with token "a/b" gives "/app/share/a%2Fb".
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    path += QStringLiteral("share/") + QString::fromLatin1(QUrl::toPercentEncoding(token));
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

} // namespace cadrel::core
