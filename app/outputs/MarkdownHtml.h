#pragma once

#include "core/output/MarkdownBlock.h"

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace cadrel::app {

// Rich text of the markdown blocks drawn as text (headings, paragraphs, quotes, lists, tables and
// rules). Block texts pass through the inline converter, which escapes them before any tag is
// made; nothing in the result names a resource.
class MarkdownHtml {
public:
    struct Colors {
        QColor primary, secondary, tertiary, quoteBar, hairline, headerFill, stripeFill, link;
        static Colors forWidget(const QWidget* widget);
    };

    static bool isText(core::MarkdownBlockKind kind);
    // One text block as a whole document in the primary colour at 13 points.
    static QString document(const core::MarkdownBlock& block, const Colors& colors);
    static QString block(const core::MarkdownBlock& block, const Colors& colors);

private:
    static QString table(const core::MarkdownBlock& block, const Colors& colors);
    static QString list(const core::MarkdownBlock& block, const Colors& colors);
};

} // namespace cadrel::app
