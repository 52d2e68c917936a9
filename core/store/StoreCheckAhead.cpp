#include "core/store/StoreCheckAhead.h"

#include "core/store/LibraryStore.h"
#include "core/store/SqliteSetup.h"
#include "core/store/StoreDamageCheck.h"
#include "core/store/StoreError.h"

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

namespace cadrel::core {

StoreCheckAhead::StoreCheckAhead(const QList<LibraryStoreConfig>& candidates) {
    for (const LibraryStoreConfig& config : candidates) {
        if (config.isInMemory())
            continue;
        // The store opens the first file that exists (a missing one is made new, with nothing to
        // check); no file at all is checked.
        m_checkedIdentity = identityOf(config.storage.filePath);
        if (!m_checkedIdentity)
            return;
        m_checked = config;
        m_thread = std::thread([this] { check(); });
        return;
    }
}

StoreCheckAhead::~StoreCheckAhead() {
    m_stop = true;
    wait();
    // Their connections are closed before the program ends.
    waitFor(m_rows);
}

void StoreCheckAhead::readPromptRows(PromptRowsVisitor visit) {
    if (!m_checked || !m_rows.isEmpty())
        return;
    // The last row id stands for the number of rows, as when the store reads them.
    sqlite3* db = nullptr;
    std::optional<qint64> lastRowId;
    if (sqlite3_open_v2(QFile::encodeName(m_checked->storage.filePath).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT max(rowid) FROM CachedPrompt", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            lastRowId = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    if (lastRowId)
        m_rows = LibraryStore::startReadingPromptRows(*m_checked, *lastRowId, std::move(visit));
}

void StoreCheckAhead::wait() {
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<StoreCheckAhead::Verdict> StoreCheckAhead::takeVerdictFor(const QString& filePath) {
    wait();
    std::optional<Verdict> verdict = std::exchange(m_verdict, std::nullopt);
    QList<QFuture<std::optional<PromptRows>>> rows = std::exchange(m_rows, {});
    // Written or replaced since it was looked at: what the check saw, and the rows read, are not
    // what opens.
    const bool same = verdict && m_checked && filePath == m_checked->storage.filePath &&
                      identityOf(filePath) == m_checkedIdentity;
    if (same && !verdict->damage)
        verdict->rows = std::exchange(rows, {});
    // Rows nobody takes are waited for: their connections close before the store's own.
    waitFor(rows);
    return same ? verdict : std::nullopt;
}

void StoreCheckAhead::waitFor(const QList<QFuture<std::optional<PromptRows>>>& rows) {
    for (QFuture<std::optional<PromptRows>> part : rows)
        part.waitForFinished();
}

std::optional<StoreCheckAhead::FileIdentity> StoreCheckAhead::identityOf(const QString& filePath) {
    struct stat info {};
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void StoreCheckAhead::check() {
    SqliteSetup::keepNoMemoryStatistics();
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(m_checked->storage.filePath).constData(), &db,
                                       SQLITE_OPEN_READONLY, nullptr);
    if (opened == SQLITE_OK) {
        sqlite3_busy_timeout(db, m_checked->busyTimeoutMs);
        // A start that leaves early stops the walk within a few hundred steps.
        sqlite3_progress_handler(
            db, 1000, [](void* stop) { return static_cast<std::atomic_bool*>(stop)->load() ? 1 : 0; },
            &m_stop);
        try {
            m_verdict = Verdict{StoreDamageCheck::damageInside(db), {}};
        } catch (const StoreError&) {
            // No verdict: the store checks the file itself as it opens, and reports what it finds.
        }
    }
    sqlite3_close_v2(db);
}

} // namespace cadrel::core
