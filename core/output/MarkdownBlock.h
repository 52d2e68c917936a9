#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace cadrel::core {

enum class MarkdownBlockKind : quint8 {
    heading,
    paragraph,
    blockquote,
    codeBlock,
    unorderedList,
    orderedList,
    image,
    table,
    horizontalRule
};

// Where one block lies in the text it was read from: from its first line's start to its last
// line's end, the line breaks between them included. A long text has tens of thousands of blocks,
// so this is all each one keeps (16 bytes); its parts are read from its lines when it is drawn.
struct MarkdownSpan {
    qsizetype start = 0;
    qint32 length = 0;
    MarkdownBlockKind kind = MarkdownBlockKind::paragraph;
    quint8 level = 0; // heading

    friend bool operator==(const MarkdownSpan&, const MarkdownSpan&) = default;
};

// One block of a markdown text: its kind and its lines in the text, which it shares rather than
// copies. Its parts are read from those lines on each call; only those of its kind are set.
class MarkdownBlock {
public:
    MarkdownBlock() = default;
    MarkdownBlock(QString source, MarkdownSpan span);

    MarkdownBlockKind kind() const { return m_span.kind; }
    int level() const { return m_span.level; } // heading, 1-3
    // The block's lines as written.
    QStringView lines() const;

    QString text() const;            // heading content, paragraph (its lines joined by spaces), quote, code
    QString language() const;        // code block
    QStringList items() const;       // lists; table headers
    QString alt() const;             // image
    QString url() const;             // image
    QList<QStringList> rows() const; // table

    // Blocks of the same kind and level read from the same lines have the same parts.
    friend bool operator==(const MarkdownBlock& a, const MarkdownBlock& b) {
        return a.m_span.kind == b.m_span.kind && a.m_span.level == b.m_span.level && a.lines() == b.lines();
    }

private:
    QString m_source;
    MarkdownSpan m_span;
};

} // namespace cadrel::core
