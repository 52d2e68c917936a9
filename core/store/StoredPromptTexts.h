#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace cadrel::core {

// Reads the searchable texts of every cached prompt straight from a store file, through a
// connection of its own, so it may run on a worker thread while the store's own connection serves
// the main thread. It sees the file as last committed.
class StoredPromptTexts {
public:
    struct Row {
        qint64 id = 0;
        QString title;
        QString description;
        QByteArrayView bodyUtf8; // valid during the call only
    };

    // Calls `each` once per stored prompt. False when the file could not be read (nothing or only
    // part of it was handed over).
    static bool read(const QString& storePath, const std::function<void(const Row&)>& each);
};

} // namespace cadrel::core
