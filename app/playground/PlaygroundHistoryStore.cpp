/*
 * Reads and rewrites the history file as a whole for each operation, and holds in memory the
 * entries a failed save left behind. The calls that touch the file first wait for the writer
 * thread, then do their work on the caller's thread; appendLater instead queues appendTo on the
 * writer. The waiting keeps a call from overlapping appends queued before it, while the Unsaved
 * state, which both sides reach, is guarded by its mutex.
 */
#include "app/playground/PlaygroundHistoryStore.h"

#include "core/models/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>

namespace cadrel::app {

// The entries no save has written yet (newest first; memory only, so a quit loses them) and why.
struct PlaygroundHistoryStore::Unsaved {
    mutable QMutex mutex;
    QList<PlaygroundHistoryEntry> entries;
    std::optional<QString> failure;
};

PlaygroundHistoryStore::PlaygroundHistoryStore(QString path)
    : m_path(std::move(path)), m_unsaved(std::make_shared<Unsaved>()), m_writer(std::make_unique<QThreadPool>()) {
    m_writer->setMaxThreadCount(1);
}

std::optional<QString> PlaygroundHistoryStore::saveFailure() const {
    const QMutexLocker lock(&m_unsaved->mutex);
    return m_unsaved->failure;
}

PlaygroundHistoryStore::~PlaygroundHistoryStore() {
    awaitWrites();
}

// Must not be called from a writer job, which would wait for itself. That is why the jobs go
// through the static functions, which do not wait.
void PlaygroundHistoryStore::awaitWrites() const {
    m_writer->waitForDone();
}

QString PlaygroundHistoryStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/cadrel/%1.json").arg(QLatin1String(key));
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::load() const {
    awaitWrites();
    return loadFrom(m_path, *m_unsaved);
}

// The file's entries behind those no save has written yet, which are newer than all of them.
QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::loadFrom(const QString& path, Unsaved& unsaved) {
    QList<PlaygroundHistoryEntry> entries;
    {
        // Copied under the lock, which is let go before the slow file read so that saveFailure()
        // is not held up.
        const QMutexLocker lock(&unsaved.mutex);
        entries = unsaved.entries;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return entries;
    // Gathered apart, so one entry that does not read leaves out the file's whole content and not
    // just that entry.
    QList<PlaygroundHistoryEntry> stored;
    for (const QJsonValue& value : document.array()) {
        const std::optional<PlaygroundHistoryEntry> entry =
            value.isObject() ? PlaygroundHistoryEntry::fromJson(value.toObject()) : std::nullopt;
        if (!entry)
            return entries;
        stored.append(*entry);
    }
    entries.append(stored);
    // The newest come first, so the cut takes the oldest: 3 waiting and 20 stored make 23, and the
    // last 3 go.
    if (entries.size() > limit)
        entries.resize(limit);
    return entries;
}

void PlaygroundHistoryStore::save(const QList<PlaygroundHistoryEntry>& entries) const {
    awaitWrites();
    saveTo(m_path, entries, *m_unsaved);
}

// `entries` holds every entry kept: once they are written nothing waits in memory. A failed save
// keeps waiting what waited (less what `entries` no longer holds).
void PlaygroundHistoryStore::saveTo(const QString& path, const QList<PlaygroundHistoryEntry>& entries,
                                    Unsaved& unsaved) {
    QJsonArray array;
    for (const PlaygroundHistoryEntry& entry : entries)
        array.append(entry.toJson());
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString reason = core::AtomicFileWrite::write(path, bytes);
    const QMutexLocker lock(&unsaved.mutex);
    // An empty reason means the write worked.
    if (reason.isEmpty()) {
        unsaved.entries.clear();
        unsaved.failure.reset();
        return;
    }
    qWarning("Playground: the history could not be saved to %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
    // Entries no longer kept, through removal or the limit, must not come back from memory with
    // the next load.
    unsaved.entries.removeIf([&entries](const PlaygroundHistoryEntry& waiting) {
        return std::none_of(entries.begin(), entries.end(),
                            [&waiting](const PlaygroundHistoryEntry& kept) { return kept.id == waiting.id; });
    });
    unsaved.failure = core::AtomicFileWrite::failureWords(path, bytes.size());
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::append(const PlaygroundHistoryEntry& entry) const {
    awaitWrites();
    return appendTo(m_path, entry, *m_unsaved);
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::appendTo(const QString& path, const PlaygroundHistoryEntry& entry,
                                                               Unsaved& unsaved) {
    // Read before the entry joins the waiting ones, or loadFrom would return it already and the
    // prepend would double it.
    QList<PlaygroundHistoryEntry> entries = loadFrom(path, unsaved);
    entries.prepend(entry);
    if (entries.size() > limit)
        entries.resize(limit);
    {
        // Kept for the next save should this one fail.
        const QMutexLocker lock(&unsaved.mutex);
        unsaved.entries.prepend(entry);
        if (unsaved.entries.size() > limit)
            unsaved.entries.resize(limit);
    }
    // On success this clears the waiting entry again; on failure it stays, since `entries` holds
    // it.
    saveTo(path, entries, unsaved);
    return entries;
}

// The writer touches only its own copies of the path and the entry.
QFuture<void> PlaygroundHistoryStore::appendLater(const PlaygroundHistoryEntry& entry) const {
    // QPromise cannot be copied; the shared pointer lets the job be copied and keeps the promise
    // alive until it has run.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> written = promise->future();
    promise->start();
    m_writer->start([promise, path = m_path, entry, unsaved = m_unsaved] {
        appendTo(path, entry, *unsaved);
        // The future carries no result of its own; whoever waits on it learns the outcome from
        // saveFailure().
        promise->finish();
    });
    return written;
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::remove(const QUuid& id) const {
    awaitWrites();
    // Includes the entries waiting in memory, so one of those can be removed as well.
    QList<PlaygroundHistoryEntry> entries = loadFrom(m_path, *m_unsaved);
    entries.removeIf([&id](const PlaygroundHistoryEntry& entry) { return entry.id == id; });
    saveTo(m_path, entries, *m_unsaved);
    return entries;
}

void PlaygroundHistoryStore::clear() const {
    // A queued append that finished after the removal would bring the file back.
    awaitWrites();
    QFile::remove(m_path);
    const QMutexLocker lock(&m_unsaved->mutex);
    m_unsaved->entries.clear();
    m_unsaved->failure.reset();
}

} // namespace cadrel::app
