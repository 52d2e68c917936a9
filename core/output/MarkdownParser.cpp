#include "core/output/MarkdownParser.h"

#include "core/models/TextRules.h"

#include <QRegularExpression>

namespace cadrel::core::MarkdownParser {
namespace {

using TextRules::trimHorizontal;

// Compiled once. "(*ANY)" makes every Unicode line terminator (CR included) end a line for "$"
// and ".", so "$" matches in front of a line's trailing CR, as the CRLF cases require.
QRegularExpression pattern(const char* source, bool ignoreCase = false) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (ignoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression expression(QStringLiteral("(*ANY)") + QString::fromLatin1(source), options);
    expression.optimize();
    return expression;
}

struct Patterns {
    QRegularExpression heading = pattern("^(#{1,3}) (.+)$");
    QRegularExpression rule = pattern("^-{3,}$");
    QRegularExpression imageLine = pattern(R"(^!\[([^\]]*)\]\(([^)]+)\)$)");
    QRegularExpression bareImage =
        pattern(R"(^https?://\S+\.(png|jpe?g|gif|webp|svg|bmp|ico|avif)(\?[^\s]*)?$)", true);
    QRegularExpression bullet = pattern("^[-*] ");
    QRegularExpression numbered = pattern(R"(^\d+\. )");
    QRegularExpression tableSeparator = pattern(R"(^\|?\s*[-:]+[-| :]*$)");
    QRegularExpression headingStart = pattern("^#{1,3} ");
};

const Patterns& patterns() {
    static const Patterns instance;
    return instance;
}

MarkdownBlock makeBlock(MarkdownBlockKind kind, const QString& text = QString()) {
    MarkdownBlock block;
    block.kind = kind;
    block.text = text;
    return block;
}

bool startsFence(const QString& line) {
    return line.startsWith(QLatin1String("```"));
}

bool startsQuote(const QString& line) {
    return line.startsWith(QLatin1String("> "));
}

// Cheap first-character tests run before each expression; only lines that can match pay for it.
bool mayBeHeading(const QString& raw) {
    return raw.startsWith(QLatin1Char('#'));
}

bool mayBeRule(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char('-'));
}

bool isBullet(const QString& raw) {
    return raw.size() >= 2 && (raw.at(0) == QLatin1Char('-') || raw.at(0) == QLatin1Char('*')) &&
           raw.at(1) == QLatin1Char(' ');
}

bool mayBeNumbered(const QString& raw) {
    return !raw.isEmpty() && (raw.at(0).isDigit() || raw.at(0).isHighSurrogate());
}

class Parser {
public:
    explicit Parser(const QString& text) : m_lines(text.split(QLatin1Char('\n'))) {}

    QList<MarkdownBlock> run() {
        while (m_index < m_lines.size())
            step();
        return std::move(m_blocks);
    }

private:
    void step() {
        const QString& raw = m_lines.at(m_index);
        const QString trimmed = trimHorizontal(raw);
        const Patterns& p = patterns();
        if (startsFence(raw))
            return codeFence(raw);
        if (mayBeHeading(raw)) {
            if (QRegularExpressionMatch m = p.heading.match(raw); m.hasMatch())
                return emitHeading(m);
        }
        if (startsQuote(raw))
            return emitSingle(makeBlock(MarkdownBlockKind::blockquote, raw.mid(2)));
        if (mayBeRule(trimmed) && p.rule.match(trimmed).hasMatch())
            return emitSingle(makeBlock(MarkdownBlockKind::horizontalRule));
        if (trimmed.startsWith(QLatin1String("!["))) {
            if (QRegularExpressionMatch m = p.imageLine.match(trimmed); m.hasMatch())
                return emitImage(m.captured(1), m.captured(2));
        }
        if (trimmed.startsWith(QLatin1String("http"), Qt::CaseInsensitive) &&
            p.bareImage.match(trimmed).hasMatch())
            return emitImage(QString(), trimmed);
        if (isBullet(raw))
            return list(MarkdownBlockKind::unorderedList, p.bullet);
        if (mayBeNumbered(raw) && p.numbered.match(raw).hasMatch())
            return list(MarkdownBlockKind::orderedList, p.numbered);
        if (table(raw))
            return;
        if (trimmed.isEmpty()) {
            ++m_index;
            return;
        }
        paragraph();
    }

    void emitSingle(MarkdownBlock block) {
        m_blocks.append(std::move(block));
        ++m_index;
    }

    void emitHeading(const QRegularExpressionMatch& match) {
        MarkdownBlock block = makeBlock(MarkdownBlockKind::heading);
        block.level = int(match.capturedLength(1));
        block.text = match.captured(0).mid(block.level + 1);
        emitSingle(std::move(block));
    }

    void emitImage(const QString& alt, const QString& url) {
        MarkdownBlock block = makeBlock(MarkdownBlockKind::image);
        block.alt = alt;
        block.url = url;
        emitSingle(std::move(block));
    }

    void codeFence(const QString& fenceLine) {
        MarkdownBlock block = makeBlock(MarkdownBlockKind::codeBlock);
        block.language = trimHorizontal(fenceLine.mid(3));
        if (block.language.isEmpty())
            block.language = QStringLiteral("plaintext");
        ++m_index;
        const qsizetype first = m_index;
        while (m_index < m_lines.size() && !startsFence(m_lines.at(m_index)))
            ++m_index;
        block.text = m_lines.mid(first, m_index - first).join(QLatin1Char('\n'));
        m_blocks.append(std::move(block));
        ++m_index; // past the closing fence, or past the end when there is none
    }

    void list(MarkdownBlockKind kind, const QRegularExpression& marker) {
        MarkdownBlock block = makeBlock(kind);
        while (m_index < m_lines.size()) {
            const QString& line = m_lines.at(m_index);
            const QRegularExpressionMatch m = marker.match(line);
            if (!m.hasMatch())
                break;
            block.items.append(line.mid(m.capturedLength(0)));
            ++m_index;
        }
        m_blocks.append(std::move(block));
    }

    bool table(const QString& raw) {
        if (!raw.contains(QLatin1Char('|')) || m_index + 1 >= m_lines.size() ||
            !patterns().tableSeparator.match(m_lines.at(m_index + 1)).hasMatch())
            return false;
        qsizetype end = m_index;
        while (end < m_lines.size() && m_lines.at(end).contains(QLatin1Char('|')))
            ++end;
        if (end - m_index < 2)
            return false;
        MarkdownBlock block = makeBlock(MarkdownBlockKind::table);
        block.items = parseTableRow(raw);
        for (qsizetype i = m_index + 2; i < end; ++i)
            block.rows.append(parseTableRow(m_lines.at(i)));
        m_blocks.append(std::move(block));
        m_index = end;
        return true;
    }

    bool continuesParagraph(const QString& raw) const {
        const Patterns& p = patterns();
        const QString trimmed = trimHorizontal(raw);
        return !trimmed.isEmpty() && !startsFence(raw) && !startsQuote(raw) &&
               !(mayBeHeading(raw) && p.headingStart.match(raw).hasMatch()) && !isBullet(raw) &&
               !(mayBeNumbered(raw) && p.numbered.match(raw).hasMatch()) &&
               !(mayBeRule(trimmed) && p.rule.match(trimmed).hasMatch());
    }

    void paragraph() {
        const qsizetype first = m_index;
        while (m_index < m_lines.size() && continuesParagraph(m_lines.at(m_index)))
            ++m_index;
        if (m_index == first) {
            ++m_index; // a "# " line with nothing after the space
            return;
        }
        MarkdownBlock block = makeBlock(MarkdownBlockKind::paragraph);
        block.text = m_lines.mid(first, m_index - first).join(QLatin1Char(' '));
        m_blocks.append(std::move(block));
    }

    QStringList m_lines;
    qsizetype m_index = 0;
    QList<MarkdownBlock> m_blocks;
};

} // namespace

QList<MarkdownBlock> parseBlocks(const QString& text) {
    if (text.isEmpty())
        return {};
    return Parser(text).run();
}

QStringList parseTableRow(const QString& line) {
    QString rest = line;
    if (rest.startsWith(QLatin1Char('|')))
        rest.remove(0, 1);
    if (rest.endsWith(QLatin1Char('|')))
        rest.chop(1);
    QStringList cells = rest.split(QLatin1Char('|'));
    for (QString& cell : cells)
        cell = trimHorizontal(cell);
    return cells;
}

} // namespace cadrel::core::MarkdownParser
