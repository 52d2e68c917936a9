#pragma once

#include "core/store/CachedPrompt.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

namespace cadrel::app {

class LibraryWindowState;
struct IndexedPrompt;

// The visible prompt list as an item model: one row per prompt of the window state's list. When
// that list changes (a store save, a keystroke, a filter) the model moves to it in steps a view can
// follow row by row: rows that left are removed, the rest reordered if the order changed, new rows
// inserted, and rows whose prompt changed reported as changed. Rows that stay keep their place in
// the view, their selection and their measured height.
class PromptListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { PromptIdRole = Qt::UserRole + 1, JustCopiedRole };

    explicit PromptListModel(LibraryWindowState* state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    core::CachedPromptPtr promptAt(const QModelIndex& index) const;
    core::CachedPromptPtr promptAt(int row) const;
    // The height the row's content was measured at since its prompt last changed (the density's
    // padding comes on top), -1 when not yet: laying out tens of thousands of rows then reads one
    // number per row.
    int rowHeight(int row) const;
    void rememberRowHeight(int row, int height) const;
    // Whether every row's height is known (laying the list out then measures nothing).
    bool allRowHeightsKnown() const;
    // The height the row was measured at before its prompt last changed, -1 when unknown: a
    // change that keeps every height needs no new layout of the list.
    int previousRowHeight(int row) const;
    // The row of the prompt with this id, -1 when the list does not show it.
    int rowOf(qint64 promptId) const;
    // True while the model moves to a new list (between its first and last change signal).
    bool isUpdating() const { return m_updating; }
    // A change that would take more separate removals or insertions than this is made as one
    // layout change instead: a view follows thousands of small steps far more slowly.
    static constexpr qsizetype kMostStepsPerChange = 16;

signals:
    // The model shows the window state's current list (sent after every update, even one that
    // changed nothing).
    void rowsUpdated();

private:
    struct Row {
        core::CachedPromptPtr prompt;
        quint64 version = 0;     // the prompt's derived-texts version when the row was last told
        mutable int height = -1; // as the prompt's index entry holds it, once measured
        int previousHeight = -1;
        void forgetHeight() {
            if (height >= 0)
                previousHeight = height;
            height = -1;
        }
    };

    void update();
    bool followReplaced(const QList<IndexedPrompt>& target, const QList<const core::CachedPrompt*>& replaced);
    void moveRow(int from, int to);
    void removeRowsMissingFrom(const QList<IndexedPrompt>& target);
    void reorderAs(const QList<IndexedPrompt>& target);
    void insertRowsMissingFrom(const QList<IndexedPrompt>& target);
    void reportChangedRows(const std::vector<quint64>& versions);
    void replaceRows(const std::vector<int>& newRowOf, const std::function<QList<Row>()>& next,
                     QAbstractItemModel::LayoutChangeHint hint = QAbstractItemModel::NoLayoutChangeHint);
    static void releaseRows(QList<Row>& rows);
    const Row& rowAt(int row) const;

    LibraryWindowState* m_state;
    // The rows in order. While an update walks the old list, the rows are m_rows followed by
    // m_pending from m_pendingStart on (the part of the old list not walked yet), so the model reads
    // consistently between any two signals without moving the tail of the list for every step.
    QList<Row> m_rows;
    QList<Row> m_pending;
    qsizetype m_pendingStart = 0;
    bool m_updating = false;
    bool m_updateAgain = false;
    // The window state's cacheGeneration() when the rows were last brought up to date.
    quint64 m_generation = 0;
    std::optional<qint64> m_copied;
};

} // namespace cadrel::app
