#include "app/playground/PlaygroundHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace cadrel::app {

PlaygroundHistoryStore::PlaygroundHistoryStore(QString path) : m_path(std::move(path)) {}

QString PlaygroundHistoryStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/cadrel/%1.json").arg(QLatin1String(key));
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::load() const {
    QFile file(m_path);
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
    QJsonArray array;
    for (const PlaygroundHistoryEntry& entry : entries)
        array.append(entry.toJson());
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    file.commit();
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::append(const PlaygroundHistoryEntry& entry) const {
    QList<PlaygroundHistoryEntry> entries = load();
    entries.prepend(entry);
    if (entries.size() > limit)
        entries.resize(limit);
    save(entries);
    return entries;
}

QList<PlaygroundHistoryEntry> PlaygroundHistoryStore::remove(const QUuid& id) const {
    QList<PlaygroundHistoryEntry> entries = load();
    entries.removeIf([&id](const PlaygroundHistoryEntry& entry) { return entry.id == id; });
    save(entries);
    return entries;
}

void PlaygroundHistoryStore::clear() const {
    QFile::remove(m_path);
}

} // namespace cadrel::app
