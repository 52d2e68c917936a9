#pragma once

#include "core/output/MarkdownBlocks.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// Line-based markdown: headings 1-3, fences, one-line quotes, dash rules, image lines and bare
// image addresses, one-level lists, pipe tables and paragraphs. Inline markup stays in the texts.
// Lines split at LF only: a CR stays in its line, and the patterns see it as its line's end.
namespace cadrel::core::MarkdownParser {

// The blocks share the text: none of it is copied. A text is read up to its first 2^31 - 1
// characters (4 GB), past anything stored as a sample output.
MarkdownBlocks parseBlocks(const QString& text);
QStringList parseTableRow(QStringView line);

} // namespace cadrel::core::MarkdownParser
