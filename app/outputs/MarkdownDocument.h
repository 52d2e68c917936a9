#pragma once

#include "app/outputs/MarkdownHtml.h"
#include "core/output/MarkdownBlock.h"

#include <memory>

class QFont;
class QPainter;
class QTextDocument;
class QTextOption;

namespace cadrel::app {

class DrawnText;

// The document of one markdown text block, made with the text document's own calls from the
// block's parts: the same paragraphs, tables, cells and formats that reading MarkdownHtml's rich
// text gives, without writing that rich text out and having Qt read it back (which took most of the
// time a block coming into view cost). The inline marks still come from the one inline converter,
// whose few tags are read here. A block this way cannot be sure to give alike (an empty part, a
// paragraph separator in its text) goes through the rich text. Lists and quotes, which the rich text
// makes tables of, are paragraphs here, with their markers and bar painted beside them (paintMarks)
// where they fall exactly where the table put them: a table costs Qt several times as much to lay
// out and paint.
class MarkdownDocument {
public:
    // Replaces what `document` holds with `block`.
    static void fill(QTextDocument& document, const core::MarkdownBlock& block,
                     const MarkdownHtml::Colors& colors);
    // The direct way alone: false, with `document` as it was, where only the rich text is sure.
    static bool build(QTextDocument& document, const core::MarkdownBlock& block,
                      const MarkdownHtml::Colors& colors);
    // The block painted from text layouts of its own (DrawnText), as the document fill() makes
    // with that default font and text option paints it; null where that document holds more than
    // paragraphs (a table, a rule, display cuts) or comes from the rich text.
    static std::shared_ptr<DrawnText> drawn(const core::MarkdownBlock& block,
                                            const MarkdownHtml::Colors& colors, const QFont& documentFont,
                                            const QTextOption& documentOption);
    // Paints what a document made by fill() shows beside its text and holds no character of: a
    // list's markers, a quote's bar. On the painter the document was drawn with.
    static void paintMarks(QPainter& painter, const QTextDocument& document);
    static void paintMarks(QPainter& painter, const DrawnText& drawn);
};

} // namespace cadrel::app
