#pragma once

#include "core/output/MarkdownBlock.h"

#include <QList>
#include <QString>
#include <QStringList>

// Line-based markdown: headings 1-3, fences, one-line quotes, dash rules, image lines and bare
// image addresses, one-level lists, pipe tables and paragraphs. Inline markup stays in the texts.
// Lines split at LF only: a CR stays in its line, and the patterns see it as its line's end.
namespace cadrel::core::MarkdownParser {

QList<MarkdownBlock> parseBlocks(const QString& text);
QStringList parseTableRow(const QString& line);

} // namespace cadrel::core::MarkdownParser
