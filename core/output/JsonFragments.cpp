#include "core/output/JsonFragments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cadrel::core::JsonFragments {
namespace {

// QJsonDocument reads and writes only arrays and objects, so a fragment travels inside a
// one-element array.
QString scalarText(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

void writeValue(const QJsonValue& value, int depth, QString& out) {
    const QString indent(depth * 2 + 2, QLatin1Char(' '));
    const QString closingIndent(depth * 2, QLatin1Char(' '));
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += QLatin1String("{}");
            return;
        }
        out += QLatin1String("{\n");
        bool first = true;
        // QJsonObject keeps its keys in ascending order.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first)
                out += QLatin1String(",\n");
            first = false;
            out += indent + scalarText(QJsonValue(it.key())) + QLatin1String(": ");
            writeValue(it.value(), depth + 1, out);
        }
        out += QLatin1Char('\n') + closingIndent + QLatin1Char('}');
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += QLatin1String("[]");
            return;
        }
        out += QLatin1String("[\n");
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += QLatin1String(",\n");
            out += indent;
            writeValue(array.at(i), depth + 1, out);
        }
        out += QLatin1Char('\n') + closingIndent + QLatin1Char(']');
    } else {
        out += scalarText(value);
    }
}

} // namespace

std::optional<QJsonValue> parse(const QByteArray& utf8) {
    // Wrapping in brackets accepts exactly the texts that are a comma-separated run of values;
    // one element means the text was one value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + utf8 + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() != 1)
        return std::nullopt;
    return array.first();
}

QString writePretty(const QJsonValue& value) {
    QString out;
    writeValue(value, 0, out);
    return out;
}

QString writeCompact(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return scalarText(value);
}

} // namespace cadrel::core::JsonFragments
