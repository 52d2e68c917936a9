#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace cadrel::core {

// Writes JSON pretty-printed (two spaces, one member a line) with the members of every object in
// sorted key order, whatever the container's own order: files whose byte layout is part of their
// format are written through it.
class SortedJsonWriter {
public:
    static QByteArray write(const QJsonValue& value);

private:
    static void append(QByteArray& out, const QJsonValue& value, int depth);
};

} // namespace cadrel::core
