#include "app/library/PromptListModel.h"

#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibraryTexts.h"

namespace cadrel::app {

PromptListModel::PromptListModel(LibraryWindowState* state, QObject* parent)
    : QAbstractListModel(parent), m_state(state) {
    connect(m_state, &LibraryWindowState::visiblePromptsChanged, this, &PromptListModel::rebuild);
    connect(m_state, &LibraryWindowState::changed, this, [this] {
        if (m_copied == m_state->copiedPromptID())
            return;
        const std::optional<qint64> before = m_copied;
        m_copied = m_state->copiedPromptID();
        for (const std::optional<qint64>& id : {before, m_copied}) {
            const int row = id ? rowOf(*id) : -1;
            if (row >= 0)
                emit dataChanged(index(row), index(row), {JustCopiedRole});
        }
    });
    m_rows = m_state->visiblePrompts();
    m_copied = m_state->copiedPromptID();
}

void PromptListModel::rebuild() {
    beginResetModel();
    m_rows = m_state->visiblePrompts();
    endResetModel();
}

int PromptListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PromptListModel::data(const QModelIndex& index, int role) const {
    const core::CachedPromptPtr prompt = promptAt(index);
    if (!prompt)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return LibraryTexts::rowTitle(prompt->title());
    case PromptIdRole:
        return prompt->id();
    case JustCopiedRole:
        return m_copied == prompt->id();
    default:
        return {};
    }
}

core::CachedPromptPtr PromptListModel::promptAt(const QModelIndex& index) const {
    return index.isValid() ? promptAt(index.row()) : nullptr;
}

core::CachedPromptPtr PromptListModel::promptAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int PromptListModel::rowOf(qint64 promptId) const {
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i)->id() == promptId)
            return i;
    }
    return -1;
}

} // namespace cadrel::app
