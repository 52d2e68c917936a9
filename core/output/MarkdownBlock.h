#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace cadrel::core {

enum class MarkdownBlockKind {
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

// One block of a markdown text, addressed by its position in the parsed list. Only the fields of
// its kind are set.
struct MarkdownBlock {
    MarkdownBlockKind kind = MarkdownBlockKind::paragraph;
    int level = 0;           // heading
    QString text;            // heading content, paragraph, quote, code
    QString language;        // code block
    QStringList items;       // lists; table headers
    QString alt;             // image
    QString url;             // image
    QList<QStringList> rows; // table

    friend bool operator==(const MarkdownBlock&, const MarkdownBlock&) = default;
};

} // namespace cadrel::core
