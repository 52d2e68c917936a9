#pragma once

#include "core/output/MixedBlockDraft.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace cadrel::app {

// Edits the blocks of a mixed sample output: one card per block with the fields of its type and
// buttons to move it up, down or remove it, then a row of buttons adding a block of each type.
// The list belongs to the caller: it sets it, reads it back, and hears of every change.
class MixedBlocksEditor : public QWidget {
    Q_OBJECT
public:
    explicit MixedBlocksEditor(QWidget* parent = nullptr);

    void setBlocks(const QList<core::MixedBlockDraft>& blocks);
    const QList<core::MixedBlockDraft>& blocks() const { return m_blocks; }

    void addBlock(core::MixedBlockDraft::BlockType type);
    void moveBlock(qsizetype position, int offset);
    void removeBlock(qsizetype position);
    void formatJSON(qsizetype position);

    // The card of the block with this id (tests and focus handling).
    QWidget* card(const QUuid& id) const;

signals:
    void blocksChanged();

private:
    void rebuild();
    QWidget* makeCard(const core::MixedBlockDraft& block, qsizetype position);
    QWidget* makeFields(const core::MixedBlockDraft& block, QWidget* parent);
    QWidget* makeAddSection();
    // Runs an edit on the draft with this id, if it is still in the list.
    void editDraft(const QUuid& id, const std::function<void(core::MixedBlockDraft&)>& edit);

    QList<core::MixedBlockDraft> m_blocks;
    QVBoxLayout* m_cards;
};

} // namespace cadrel::app
