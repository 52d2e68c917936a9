#pragma once

#include "core/store/CachedPrompt.h"

#include <QAbstractListModel>
#include <QList>

namespace cadrel::app {

class LibraryWindowState;

// The visible prompt list as an item model: one row per prompt of the window state's list, rebuilt
// whenever that list changes (a store save, a keystroke, a filter), never per reader.
class PromptListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { PromptIdRole = Qt::UserRole + 1, JustCopiedRole };

    explicit PromptListModel(LibraryWindowState* state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    core::CachedPromptPtr promptAt(const QModelIndex& index) const;
    core::CachedPromptPtr promptAt(int row) const;
    // The row of the prompt with this id, -1 when the list does not show it.
    int rowOf(qint64 promptId) const;

private:
    void rebuild();

    LibraryWindowState* m_state;
    QList<core::CachedPromptPtr> m_rows;
    std::optional<qint64> m_copied;
};

} // namespace cadrel::app
