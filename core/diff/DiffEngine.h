#pragma once

#include "core/diff/DiffRowData.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cadrel::core::DiffEngine {

// The text split at every line end, a CR LF counting as one, nothing else removed: k line feeds
// give k + 1 lines.
QStringList lines(const QString& text);

// The rows that turn the old lines into the new ones, top to bottom. The rows are those of the
// longest-common-subsequence table walked back from the end, taking an addition whenever the two
// neighbouring cells tie, with each removal directly followed by an addition paired into one
// changed row. Lines are equal when canonically equivalent; case and spaces count.
//
// Cost: about n·m/64 word operations and (n/k + k)·m/8 bytes for k ≈ √n, since only every k-th
// table row is kept (as bits) and each block of rows is recomputed during the walk back. Pure and
// thread-safe: large texts can be compared off the GUI thread.
QList<DiffRowData> diff(const QStringList& oldLines, const QStringList& newLines);

// One line per row ("  " equal, "+ " added, "- " removed, a changed row as "- " then "+ "),
// joined by line feeds, with none after the last.
QString plainText(const QList<DiffRowData>& rows);

} // namespace cadrel::core::DiffEngine
