#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace cadrel::app {

// An image chosen for upload, checked before it is read: only regular files of the supported
// formats, never more than the size limit held in memory.
namespace ImageFile {

inline constexpr qint64 maximumBytes = 10'485'760;

// The bytes, or the message to show.
std::variant<QByteArray, QString> read(const QString& path);

} // namespace ImageFile
} // namespace cadrel::app
