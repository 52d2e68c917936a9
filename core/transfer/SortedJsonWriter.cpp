/*
 * Turns a JSON value into indented UTF-8 text by recursion, one call of append for each nested
 * value. write starts at depth 0 and closes the text with a newline; append lays out objects and
 * arrays itself and leaves other values, and the spelling of keys, to scalar. No state is kept
 * between calls.
 */
#include "core/transfer/SortedJsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace cadrel::core {

namespace {

QByteArray indent(int depth) {
    return QByteArray(depth * 2, ' ');
}

// A scalar as the JSON writer spells it (strings escaped, numbers in their shortest form).
QByteArray scalar(const QJsonValue& value) {
    // QJsonDocument holds only an array or an object at its top level, so the value is wrapped in
    // an array and the two brackets are cut off again.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

QByteArray SortedJsonWriter::write(const QJsonValue& value) {
    QByteArray out;
    append(out, value, 0);
    out.append('\n');
    return out;
}

// The caller has already indented the line on which the value begins, so only the members and the
// closing bracket are indented here.
void SortedJsonWriter::append(QByteArray& out, const QJsonValue& value, int depth) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        // Compares UTF-16 code units, not by locale: "B" comes before "a".
        std::sort(keys.begin(), keys.end());
        if (keys.isEmpty()) {
            out.append("{}");
            return;
        }
        out.append("{\n");
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out.append(indent(depth + 1));
            out.append(scalar(QJsonValue(keys.at(i))));
            out.append(" : ");
            append(out, object.value(keys.at(i)), depth + 1);
            out.append(i + 1 < keys.size() ? ",\n" : "\n");
        }
        out.append(indent(depth));
        out.append('}');
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out.append("[]");
            return;
        }
        out.append("[\n");
        for (qsizetype i = 0; i < array.size(); ++i) {
            out.append(indent(depth + 1));
            append(out, array.at(i), depth + 1);
            out.append(i + 1 < array.size() ? ",\n" : "\n");
        }
        out.append(indent(depth));
        out.append(']');
    } else {
        out.append(scalar(value));
    }
}

} // namespace cadrel::core
