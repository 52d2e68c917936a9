/*
 * Formats JSON in two passes over the same text, sharing one cursor, m_pos. The skip methods first
 * check the whole text and write nothing; then the cursor is set back and the write methods append
 * to m_out. The writing pass does not check syntax again and relies on the first having accepted
 * the text. Arrays are written as they are read, while an object is first skimmed for its keys and
 * value positions, then written by jumping to each value in key order.
 */
#include "core/output/JsonStreamFormatter.h"

#include "core/output/JsonFragments.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>

namespace cadrel::core {
namespace {

// As deep as Qt's parser goes.
constexpr int kMaxDepth = 1024;

using JsonFragments::hexDigit;
using JsonFragments::isBlank;

// A string as Qt writes it: quotes, backslashes and control characters escaped, the rest as is.
void appendEscaped(QStringView text, QByteArray& out) {
    // Collects plain runs and converts each in one go. Only quotes, backslashes and control
    // characters end a run, so a surrogate pair is never split between two conversions.
    out += '"';
    qsizetype plainFrom = 0;
    const auto flush = [&](qsizetype until) {
        if (until > plainFrom)
            out += text.mid(plainFrom, until - plainFrom).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        flush(i);
        // The next run starts after the character that is escaped below.
        plainFrom = i + 1;
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += "0123456789abcdef"[u >> 4];
            out += "0123456789abcdef"[u & 0xf];
        }
    }
    flush(text.size());
    out += '"';
}

void appendIndent(int depth, QByteArray& out) {
    out.append(qsizetype(depth) * 2, ' ');
}

} // namespace

// A key, decoded so that differently escaped spellings compare equal, and the position where its
// value starts in the text. The value itself is not copied.
struct JsonStreamFormatter::Member {
    QString key;
    qsizetype valueAt;
};

std::optional<QByteArray> JsonStreamFormatter::format(QStringView text) {
    JsonStreamFormatter formatter(text);
    formatter.skipSpace();
    if (!formatter.at('{') && !formatter.at('['))
        return std::nullopt;
    // Remembered so that the writing pass can start at the opening bracket again.
    const qsizetype start = formatter.m_pos;
    if (!formatter.skipValue(0))
        return std::nullopt;
    formatter.skipSpace();
    // Anything but blanks after the value makes the whole text invalid.
    if (formatter.m_pos != text.size())
        return std::nullopt;
    formatter.m_pos = start;
    // Room for the usual growth from the indents at once: growing by steps would copy the text
    // over and over, and pages reserved but never written take no memory.
    formatter.m_out.reserve(text.size() * 2 + 4096);
    formatter.writeValue(0);
    return std::move(formatter.m_out);
}

void JsonStreamFormatter::skipSpace() {
    while (m_pos < m_text.size() && isBlank(m_text.at(m_pos)))
        ++m_pos;
}

bool JsonStreamFormatter::skipValue(int depth) {
    // Bounds the recursion. The writing pass descends through the same nesting, so this limit
    // holds for it too.
    if (depth > kMaxDepth || m_pos >= m_text.size())
        return false;
    const QChar c = m_text.at(m_pos);
    if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
        const bool object = c == QLatin1Char('{');
        const char close = object ? '}' : ']';
        ++m_pos;
        skipSpace();
        // Empty containers are settled here, so inside the loop a member or value must follow.
        // That also refuses "[1,]": after the comma the closing bracket is read as a number
        // without digits.
        if (at(close)) {
            ++m_pos;
            return true;
        }
        while (true) {
            if (object) {
                if (!at('"') || !skipString())
                    return false;
                skipSpace();
                if (!at(':'))
                    return false;
                ++m_pos;
                skipSpace();
            }
            if (!skipValue(depth + 1))
                return false;
            skipSpace();
            if (at(close)) {
                ++m_pos;
                return true;
            }
            if (!at(','))
                return false;
            ++m_pos;
            skipSpace();
        }
    }
    if (c == QLatin1Char('"'))
        return skipString();
    if (c == QLatin1Char('t'))
        return skipLiteral(QLatin1StringView("true"));
    if (c == QLatin1Char('f'))
        return skipLiteral(QLatin1StringView("false"));
    if (c == QLatin1Char('n'))
        return skipLiteral(QLatin1StringView("null"));
    return skipNumber();
}

bool JsonStreamFormatter::skipLiteral(QLatin1StringView literal) {
    // Only the beginning is compared. In "[truex]" the literal passes, and the caller then refuses
    // the "x" where it expects a comma or bracket.
    if (!m_text.mid(m_pos).startsWith(literal))
        return false;
    m_pos += literal.size();
    return true;
}

// Expects the cursor on the opening quote and leaves it past the closing one. An escaped character
// is consumed together with its backslash, so an escaped quote does not end the string.
bool JsonStreamFormatter::skipString() {
    ++m_pos; // the opening quote
    while (m_pos < m_text.size()) {
        const QChar c = m_text.at(m_pos++);
        if (c == QLatin1Char('"'))
            return true;
        if (c != QLatin1Char('\\'))
            continue;
        if (m_pos >= m_text.size())
            return false;
        const QChar escaped = m_text.at(m_pos++);
        if (escaped == QLatin1Char('u')) {
            // Exactly four hex digits must follow; readString() later reads them without checking.
            for (int i = 0; i < 4; ++i, ++m_pos)
                if (m_pos >= m_text.size() || hexDigit(m_text.at(m_pos)) < 0)
                    return false;
        }
        // Qt's parser takes any other escaped character as itself.
    }
    return false;
}

bool JsonStreamFormatter::skipNumber() {
    const qsizetype start = m_pos;
    const auto digits = [&] {
        const qsizetype from = m_pos;
        // isDigit() also accepts digits of other scripts, hence the ASCII limit.
        while (m_pos < m_text.size() && m_text.at(m_pos).isDigit() && m_text.at(m_pos).unicode() < 128)
            ++m_pos;
        return m_pos - from;
    };
    if (at('-'))
        ++m_pos;
    const qsizetype intStart = m_pos;
    const qsizetype intDigits = digits();
    // At least one digit is needed, and a leading zero must stand alone: "0" and "0.5" pass, "01"
    // does not.
    if (intDigits == 0 || (intDigits > 1 && m_text.at(intStart) == QLatin1Char('0')))
        return false;
    // Qt's parser takes "1." for 1.
    if (at('.')) {
        ++m_pos;
        digits();
    }
    if (at('e') || at('E')) {
        ++m_pos;
        if (at('+') || at('-'))
            ++m_pos;
        if (digits() == 0)
            return false;
    }
    // Qt's parser refuses a number too large for a double.
    bool ok = false;
    // The conversion serves only as a range check, so "1e999" is refused here; the value is
    // computed again when written.
    const double value = m_text.mid(start, m_pos - start).toDouble(&ok);
    return ok && std::isfinite(value);
}

// The first character decides the kind of value. Each branch leaves the cursor just past the
// value, which the container loops depend on.
void JsonStreamFormatter::writeValue(int depth) {
    const QChar c = m_text.at(m_pos);
    if (c == QLatin1Char('{'))
        return writeObject(depth);
    if (c == QLatin1Char('['))
        return writeArray(depth);
    if (c == QLatin1Char('"'))
        return writeString();
    const QLatin1StringView literals[] = {QLatin1StringView("true"), QLatin1StringView("false"),
                                          QLatin1StringView("null")};
    for (QLatin1StringView literal : literals) {
        if (m_text.mid(m_pos).startsWith(literal)) {
            m_out += QByteArrayView(literal.data(), literal.size());
            m_pos += literal.size();
            return;
        }
    }
    writeNumber();
}

void JsonStreamFormatter::writeObject(int depth) {
    // The members are gathered first (their values skipped) to be written in key order; a key
    // given twice keeps its last value, as when the text is parsed.
    QList<Member> members;
    ++m_pos;
    skipSpace();
    while (!at('}')) {
        QString key = readString();
        skipSpace();
        ++m_pos; // ':'
        skipSpace();
        members.append({std::move(key), m_pos});
        // Called only to move the cursor past the value; its result needs no test, as the text has
        // been checked.
        skipValue(depth + 1);
        skipSpace();
        if (at(','))
            ++m_pos;
        skipSpace();
    }
    // Saved now, because writing the members in key order moves the cursor back and forth through
    // the object.
    const qsizetype end = m_pos + 1;
    // The sort must be stable: equal keys then keep their text order, and the last of a group is
    // the one given last.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    if (members.isEmpty()) {
        m_out += "{}";
        m_pos = end;
        return;
    }
    m_out += "{\n";
    for (qsizetype i = 0; i < members.size(); ++i) {
        // Skips a member when the next has the same key. From {"b":1,"a":2,"a":3} the sorted list
        // is a:2, a:3, b:1, and only a:3 and b:1 are written.
        if (i + 1 < members.size() && members.at(i + 1).key == members.at(i).key)
            continue;
        // The output ends in a line feed only right after the opening brace, since no written
        // value ends in one. Testing the index instead would go wrong when the first member is a
        // skipped duplicate.
        if (m_out.back() != '\n')
            m_out += ",\n";
        appendIndent(depth + 1, m_out);
        appendEscaped(members.at(i).key, m_out);
        m_out += ": ";
        // Jumps to the value's place in the text; writeValue() reads from the cursor.
        m_pos = members.at(i).valueAt;
        writeValue(depth + 1);
    }
    m_out += '\n';
    appendIndent(depth, m_out);
    m_out += '}';
    // Back to just past the closing brace, wherever the last written value stood.
    m_pos = end;
}

void JsonStreamFormatter::writeArray(int depth) {
    ++m_pos;
    skipSpace();
    if (at(']')) {
        ++m_pos;
        m_out += "[]";
        return;
    }
    m_out += "[\n";
    bool first = true;
    // Elements keep their order, so each is written as soon as it is reached, without a skimming
    // round.
    while (!at(']')) {
        if (!first)
            m_out += ",\n";
        first = false;
        appendIndent(depth + 1, m_out);
        writeValue(depth + 1);
        skipSpace();
        if (at(','))
            ++m_pos;
        skipSpace();
    }
    ++m_pos;
    m_out += '\n';
    appendIndent(depth, m_out);
    m_out += ']';
}

qsizetype JsonStreamFormatter::stringEnd(qsizetype from) const {
    // `from` is just past the opening quote of a checked string.
    for (qsizetype i = from; i < m_text.size(); ++i) {
        // Steps over the escaped character, so that an escaped quote is not taken for the end.
        if (m_text.at(i) == QLatin1Char('\\'))
            ++i;
        else if (m_text.at(i) == QLatin1Char('"'))
            return i;
    }
    return m_text.size();
}

QString JsonStreamFormatter::readString() {
    const qsizetype from = m_pos + 1;
    const qsizetype end = stringEnd(from);
    // Moved past the closing quote before decoding, so both returns leave the cursor in the same
    // place.
    m_pos = end + 1;
    const QStringView raw = m_text.mid(from, end - from);
    if (!raw.contains(QLatin1Char('\\')))
        return raw.toString();
    QString decoded;
    decoded.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\')) {
            decoded += c;
            continue;
        }
        const char16_t escaped = raw.at(++i).unicode();
        switch (escaped) {
        case 'b':
            decoded += QLatin1Char('\b');
            break;
        case 'f':
            decoded += QLatin1Char('\f');
            break;
        case 'n':
            decoded += QLatin1Char('\n');
            break;
        case 'r':
            decoded += QLatin1Char('\r');
            break;
        case 't':
            decoded += QLatin1Char('\t');
            break;
        case 'u': {
            char16_t unit = 0;
            for (int k = 1; k <= 4; ++k)
                unit = char16_t(unit * 16 + hexDigit(raw.at(i + k)));
            decoded += QChar(unit);
            i += 4;
            break;
        }
        // Covers the quote, backslash and slash, and also other escaped characters, which
        // skipString() lets through.
        default:
            decoded += QChar(escaped);
        }
    }
    return decoded;
}

void JsonStreamFormatter::writeString() {
    const qsizetype from = m_pos + 1;
    const qsizetype end = stringEnd(from);
    const QStringView raw = m_text.mid(from, end - from);
    // Unescaped control characters pass the checking pass but must be escaped in the output, so a
    // string is copied directly only when it has neither a backslash nor one of those.
    bool plain = !raw.contains(QLatin1Char('\\'));
    for (qsizetype i = 0; plain && i < raw.size(); ++i)
        plain = raw.at(i).unicode() >= 0x20;
    if (plain) {
        // Nothing to decode or escape: the text goes out as it is.
        m_out += '"';
        m_out += raw.toUtf8();
        m_out += '"';
        m_pos = end + 1;
        return;
    }
    // The cursor is still on the opening quote, where readString() expects it, and that call moves
    // it past the string.
    appendEscaped(readString(), m_out);
}

void JsonStreamFormatter::writeNumber() {
    const qsizetype start = m_pos;
    // The number was checked before, so it is enough to look for what can follow it: a blank, a
    // comma or a closing bracket.
    while (m_pos < m_text.size() && !isBlank(m_text.at(m_pos)) && m_text.at(m_pos) != QLatin1Char(',') &&
           m_text.at(m_pos) != QLatin1Char(']') && m_text.at(m_pos) != QLatin1Char('}'))
        ++m_pos;
    const QStringView token = m_text.mid(start, m_pos - start);
    // Qt keeps a whole number that fits 64 bits as it is, and any other as a double.
    if (!token.contains(QLatin1Char('.')) && !token.contains(QLatin1Char('e')) &&
        !token.contains(QLatin1Char('E'))) {
        bool ok = false;
        // Avoids the rounding of a double for large whole numbers. 9223372036854775808 is one past
        // the signed 64-bit range, so its conversion fails and it is written as a double below.
        const qint64 whole = token.toLongLong(&ok);
        if (ok) {
            m_out += QByteArray::number(whole);
            return;
        }
    }
    // Written from the parsed value rather than copied, so "1.50" comes out as "1.5".
    m_out += JsonFragments::writeCompact(QJsonValue(token.toDouble())).toUtf8();
}

} // namespace cadrel::core
