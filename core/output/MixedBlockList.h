#pragma once

#include "core/output/MixedBlockDraft.h"

#include <QList>

// The edits of the mixed blocks editor on the caller's list of drafts.
namespace cadrel::core::MixedBlockList {

void addBlock(QList<MixedBlockDraft>& blocks, MixedBlockDraft::BlockType type);
// Swaps the block with its neighbour at position + offset; nothing when either lies outside.
void moveBlock(QList<MixedBlockDraft>& blocks, qsizetype position, int offset);
void removeBlock(QList<MixedBlockDraft>& blocks, qsizetype position);
// Re-writes a JSON block's text pretty-printed with sorted keys; unparsable text stays as it is.
void formatJSON(QList<MixedBlockDraft>& blocks, qsizetype position);
// The position of the draft with this id, or -1.
qsizetype indexOf(const QList<MixedBlockDraft>& blocks, const QUuid& id);

} // namespace cadrel::core::MixedBlockList
