#include "app/playground/PlaygroundHistoryStore.h"

#include "core/models/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

namespace cadrel::app {

PlaygroundHistoryStore::PlaygroundHistoryStore(QString path)
    : m_path(std::move(path)), m_writer(std::make_unique<QThreadPool>()) {
    m_writer->setMaxThreadCount(1);
}

PlaygroundHistoryStore::~PlaygroundHistoryStore() {
    awaitWrites();
}

void PlaygroundHistoryStore::awaitWrites() const {
    m_writer->waitForDone();
}

QString PlaygroundHistoryStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/cadrel/%1.json").arg(QLatin1String(key));
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::load() const {
    awaitWrites();
    return loadFrom(m_path);
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::loadFrom(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return {};
    QList<PlaygroundHistoryEntry> entries;
    for (const QJsonValue& value : document.array()) {
        const std::optional<PlaygroundHistoryEntry> entry =
            value.isObject() ? PlaygroundHistoryEntry::fromJson(value.toObject()) : std::nullopt;
        if (!entry)
            return {};
        entries.append(*entry);
    }
    return entries;
}

void PlaygroundHistoryStore::save(const QList<PlaygroundHistoryEntry>& entries) const {
    awaitWrites();
    saveTo(m_path, entries);
}

void PlaygroundHistoryStore::saveTo(const QString& path, const QList<PlaygroundHistoryEntry>& entries) {
    QJsonArray array;
    for (const PlaygroundHistoryEntry& entry : entries)
        array.append(entry.toJson());
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const QString reason =
            core::AtomicFileWrite::write(path, QJsonDocument(array).toJson(QJsonDocument::Compact));
        !reason.isEmpty())
        qWarning("Playground: the history could not be saved to %s: %s", qUtf8Printable(path),
                 qUtf8Printable(reason));
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::append(const PlaygroundHistoryEntry& entry) const {
    awaitWrites();
    return appendTo(m_path, entry);
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::appendTo(const QString& path,
                                                               const PlaygroundHistoryEntry& entry) {
    QList<PlaygroundHistoryEntry> entries = loadFrom(path);
    entries.prepend(entry);
    if (entries.size() > limit)
        entries.resize(limit);
    saveTo(path, entries);
    return entries;
}

// The writer touches only its own copies of the path and the entry.
QFuture<void> PlaygroundHistoryStore::appendLater(const PlaygroundHistoryEntry& entry) const {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> written = promise->future();
    promise->start();
    m_writer->start([promise, path = m_path, entry] {
        appendTo(path, entry);
        promise->finish();
    });
    return written;
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::remove(const QUuid& id) const {
    awaitWrites();
    QList<PlaygroundHistoryEntry> entries = loadFrom(m_path);
    entries.removeIf([&id](const PlaygroundHistoryEntry& entry) { return entry.id == id; });
    saveTo(m_path, entries);
    return entries;
}

void PlaygroundHistoryStore::clear() const {
    awaitWrites();
    QFile::remove(m_path);
}

} // namespace cadrel::app
