#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cadrel::app {

// One image handed to an upload run: its bytes and the name to upload it under. An image refused
// before its bytes were read (a file over the size limit) carries the message to report instead,
// so the report keeps the order in which the images came.
struct PastedImage {
    QByteArray data;
    QString filename;
    std::optional<QString> failure;
};

} // namespace cadrel::app
