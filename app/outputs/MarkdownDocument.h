#pragma once

#include "app/outputs/MarkdownHtml.h"
#include "core/output/MarkdownBlock.h"

class QTextDocument;

namespace cadrel::app {

// The document of one markdown text block, made with the text document's own calls from the
// block's parts: the same paragraphs, tables, cells and formats that reading MarkdownHtml's rich
// text gives, without writing that rich text out and having Qt read it back (which took most of the
// time a block coming into view cost). The inline marks still come from the one inline converter,
// whose few tags are read here. A block this way cannot be sure to give alike (an empty part, a
// paragraph separator in its text) goes through the rich text.
class MarkdownDocument {
public:
    // Replaces what `document` holds with `block`.
    static void fill(QTextDocument& document, const core::MarkdownBlock& block,
                     const MarkdownHtml::Colors& colors);
    // The direct way alone: false, with `document` as it was, where only the rich text is sure.
    static bool build(QTextDocument& document, const core::MarkdownBlock& block,
                      const MarkdownHtml::Colors& colors);
};

} // namespace cadrel::app
