#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace cadrel::core {

class LibraryStore;

// The library export file: one JSON object with "exportVersion" (1), "exportedAt" (UTC, whole
// seconds, "Z"), "prompts" (every prompt not in the trash, in the store's order, without its
// source URL) and "collections" (every live collection, in sort order); pretty-printed with every
// object's members in sorted key order. Reads the store only.
class LibraryExport {
public:
    static constexpr int exportVersion = 1;

    // Throws StoreError when the store cannot be read.
    static QByteArray encode(LibraryStore& store, const QDateTime& now = QDateTime::currentDateTimeUtc());
    static QString exportedAt(const QDateTime& now);
    // "cadrel-export-<UTC date>.json".
    static QString fileName(const QDateTime& now);
};

} // namespace cadrel::core
