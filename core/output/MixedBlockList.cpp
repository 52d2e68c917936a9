/*
 * Edits the caller's list of drafts in place and keeps no state of its own. A position outside the
 * list changes nothing, so indexOf's -1 can be passed straight on. Positions shift after a move or
 * removal, while ids stay with their drafts.
 */
#include "core/output/MixedBlockList.h"

#include "core/output/JsonFragments.h"

namespace cadrel::core::MixedBlockList {

void addBlock(QList<MixedBlockDraft>& blocks, MixedBlockDraft::BlockType type) {
    // The new draft gets a fresh id from its default member initializer, so two added blocks of
    // one type can still be told apart.
    MixedBlockDraft draft;
    draft.type = type;
    blocks.append(std::move(draft));
}

void moveBlock(QList<MixedBlockDraft>& blocks, qsizetype position, int offset) {
    const qsizetype target = position + offset;
    if (position < 0 || position >= blocks.size() || target < 0 || target >= blocks.size())
        return;
    blocks.swapItemsAt(position, target);
}

void removeBlock(QList<MixedBlockDraft>& blocks, qsizetype position) {
    if (position >= 0 && position < blocks.size())
        blocks.removeAt(position);
}

void formatJSON(QList<MixedBlockDraft>& blocks, qsizetype position) {
    if (position < 0 || position >= blocks.size() ||
        blocks[position].type != MixedBlockDraft::BlockType::json)
        return;
    if (std::optional<QJsonValue> parsed = JsonFragments::parse(blocks[position].text.toUtf8()))
        blocks[position].text = JsonFragments::writePretty(*parsed);
}

qsizetype indexOf(const QList<MixedBlockDraft>& blocks, const QUuid& id) {
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace cadrel::core::MixedBlockList
