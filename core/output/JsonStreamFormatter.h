#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace cadrel::core {

// Formats a JSON object or array text exactly as JsonFragments::writePretty formats its parsed
// value (two-space indents, keys in ascending order, numbers and strings written as Qt writes
// them), in UTF-8, reading the text as it goes: no tree of the value is built, so formatting a text
// of many megabytes takes little more than the formatted text itself.
class JsonStreamFormatter {
public:
    // Absent when the text is not exactly one JSON object or array (as Qt's parser would refuse it).
    static std::optional<QByteArray> format(QStringView text);

private:
    explicit JsonStreamFormatter(QStringView text) : m_text(text) {}

    struct Member;

    // Checking pass: moves past one value, false when it is not valid JSON.
    bool skipValue(int depth);
    bool skipString();
    bool skipNumber();
    bool skipLiteral(QLatin1StringView literal);
    void skipSpace();
    bool at(char c) const { return m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(c); }

    // Writing pass, over a text already checked.
    void writeValue(int depth);
    void writeObject(int depth);
    void writeArray(int depth);
    void writeString();
    void writeNumber();
    QString readString();
    qsizetype stringEnd(qsizetype from) const;

    QStringView m_text;
    qsizetype m_pos = 0;
    QByteArray m_out;
};

} // namespace cadrel::core
