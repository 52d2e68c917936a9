#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace cadrel::test {

// A file's bytes (empty when it cannot be read), to show it was left exactly as it was.
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces a file's bytes (to damage it, or to make it whole again).
inline bool replaceFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace cadrel::test
