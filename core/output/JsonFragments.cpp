/*
 * Reads and writes JSON values at any level, bare scalars included, by two routes. Values and
 * pretty text go through Qt's JSON classes, with brackets wrapped around whatever Qt would not
 * take alone. Strings and arrays of strings are instead decoded directly from the source by one
 * scanner, stringAt(), which moves a shared index forward; its callers handle the blanks, commas
 * and brackets around it.
 */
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
    // Drops the first and last byte, the array's brackets: "[1.5]" becomes "1.5".
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The caller has already placed the cursor where the value starts, so only the inner lines and the
// closing bracket are indented here. At depth 1 members get four spaces and the closing bracket
// two.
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
            // The key takes the same route as a string value, so it gets its quotes and escapes
            // there.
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

qsizetype skipBlanks(QStringView json, qsizetype i) {
    while (i < json.size() && isBlank(json.at(i)))
        ++i;
    return i;
}

// The JSON string that starts at `i`, decoded; `i` ends past its closing quote. Absent for
// anything else, and for a string with a lone surrogate, which the full parser reads with
// replacement characters.
std::optional<QString> stringAt(QStringView json, qsizetype& i) {
    if (i >= json.size() || json.at(i) != QLatin1Char('"'))
        return std::nullopt;
    // The closing quote first, so the text is made at its size at once.
    qsizetype end = i + 1;
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    // With a backslash as the last character, end lands one past the text, which is why the test
    // after the loop is not for equality.
    while (end < json.size() && json.at(end) != QLatin1Char('"'))
        end += json.at(end) == QLatin1Char('\\') ? 2 : 1;
    if (end >= json.size())
        return std::nullopt;
    // From here on a refusal can leave the index inside the string, so callers use it only after a
    // success.
    ++i;
    QString out;
    out.reserve(end - i);
    // Runs without escapes are copied whole.
    qsizetype run = i;
    while (i < end) {
        const char16_t c = json.at(i).unicode();
        // JSON allows control characters in a string only as escapes.
        if (c < 0x20)
            return std::nullopt;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= end || !QChar::isLowSurrogate(json.at(i + 1).unicode()))
                return std::nullopt;
            // A valid pair is stepped over as one unit and stays in the current run.
            i += 2;
            continue;
        }
        if (QChar::isLowSurrogate(c))
            return std::nullopt;
        if (c != u'\\') {
            ++i;
            continue;
        }
        // Copies the plain run before the backslash; the escape then adds its own character and a
        // new run starts after it.
        out.append(json.sliced(run, i - run));
        if (i + 1 >= end)
            return std::nullopt;
        qsizetype length = 2;
        switch (json.at(i + 1).unicode()) {
        case u'"':
        case u'\\':
        case u'/':
            out.append(json.at(i + 1));
            break;
        case u'b':
            out.append(QLatin1Char('\b'));
            break;
        case u'f':
            out.append(QLatin1Char('\f'));
            break;
        case u'n':
            out.append(QLatin1Char('\n'));
            break;
        case u'r':
            out.append(QLatin1Char('\r'));
            break;
        case u't':
            out.append(QLatin1Char('\t'));
            break;
        case u'u': {
            if (i + 6 > end)
                return std::nullopt;
            uint code = 0;
            for (qsizetype h = i + 2; h < i + 6; ++h) {
                const int digit = hexDigit(json.at(h));
                if (digit < 0)
                    return std::nullopt;
                code = code * 16 + uint(digit);
            }
            // Escaped surrogates, paired or not, are left to the full parser.
            if (QChar::isSurrogate(code))
                return std::nullopt;
            out.append(QChar(char16_t(code)));
            length = 6;
            break;
        }
        default:
            return std::nullopt;
        }
        i += length;
        run = i;
    }
    // The last run, or the whole string when it held no escape.
    out.append(json.sliced(run, end - run));
    i = end + 1;
    // Escapes made it shorter; a copy at its size is worth it only when that saves much.
    if (out.size() < out.capacity() / 4 * 3)
        out.squeeze();
    return out;
}

} // namespace

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

std::optional<QJsonValue> parse(const QByteArray& utf8) {
    // Wrapping in brackets accepts exactly the texts that are a comma-separated run of values;
    // one element means the text was one value.
    QJsonParseError error;
    // "1,2" parses as two elements and blank text as none; the size check below refuses both.
    const QJsonDocument document = QJsonDocument::fromJson('[' + utf8 + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() != 1)
        return std::nullopt;
    return array.first();
}

std::optional<QString> parseString(QStringView json) {
    qsizetype i = skipBlanks(json, 0);
    std::optional<QString> text = stringAt(json, i);
    // stringAt() has moved the index past the closing quote, so only blanks may remain up to the
    // end.
    return text && skipBlanks(json, i) == json.size() ? text : std::nullopt;
}

bool parseStringArray(QStringView json,
                      const std::function<bool(QString text, qsizetype start, qsizetype length)>& each) {
    qsizetype i = skipBlanks(json, 0);
    if (i >= json.size() || json.at(i) != QLatin1Char('['))
        return false;
    i = skipBlanks(json, i + 1);
    // An empty array succeeds without a call to the callback.
    if (i < json.size() && json.at(i) == QLatin1Char(']'))
        return skipBlanks(json, i + 1) == json.size();
    for (;;) {
        // The position just past the opening quote. For ["ab"] it is 2; stringAt() then leaves the
        // index at 5, and 5 - 1 - 2 gives the length 2. This length counts the source characters,
        // so with escapes it is larger than the decoded text.
        const qsizetype start = i + 1;
        std::optional<QString> text = stringAt(json, i);
        if (!text || !each(std::move(*text), start, i - 1 - start))
            return false;
        i = skipBlanks(json, i);
        if (i >= json.size())
            return false;
        if (json.at(i) == QLatin1Char(']'))
            return skipBlanks(json, i + 1) == json.size();
        if (json.at(i) != QLatin1Char(','))
            return false;
        // The next round demands a string, so a comma before the closing bracket is refused.
        i = skipBlanks(json, i + 1);
    }
}

QString writePretty(const QJsonValue& value) {
    QString out;
    writeValue(value, 0, out);
    return out;
}

QString writeCompact(const QJsonValue& value) {
    // Qt writes containers directly; only scalars need the bracket wrapping of scalarText().
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return scalarText(value);
}

} // namespace cadrel::core::JsonFragments
