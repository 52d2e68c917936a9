/*
 * Keeps the filtered list of prompts behind the picker and answers the view's roles from it.
 * refilter() rebuilds the rows from the library index when the library or the search changes, and
 * announces a full reset. The choice itself lives in the selection object, held by reference and
 * read afresh by data(), so whoever changes it must call selectionChanged() afterwards.
 */
#include "app/stitches/StitchPickerModel.h"

#include "app/common/LibraryIndex.h"
#include "app/stitches/StitchTexts.h"

namespace cadrel::app {

StitchPickerModel::StitchPickerModel(LibraryIndex& index, const StitchPickerSelection& selection,
                                     QObject* parent)
    : QAbstractListModel(parent), m_index(index), m_selection(selection) {
    connect(&m_index, &LibraryIndex::promptsChanged, this, &StitchPickerModel::refilter);
    refilter();
}

int StitchPickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StitchPickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const core::CachedPrompt& prompt = *m_rows.at(index.row());
    const bool included = m_selection.isIncluded(prompt.id());
    switch (role) {
    case Qt::DisplayRole:
        return prompt.title().isEmpty() ? QStringLiteral("Untitled") : prompt.title();
    case idRole:
        return prompt.id();
    case subtitleRole:
        return StitchTexts::pickerSubtitle(prompt, included);
    case badgeRole:
        return int(m_selection.badge(prompt.id()));
    case badgeTextRole:
        return badgeText(prompt.id());
    case includedRole:
        return included;
    default:
        return {};
    }
}

QString StitchPickerModel::badgeText(qint64 id) const {
    switch (m_selection.badge(id)) {
    case StitchPickerSelection::Badge::included:
        return QStringLiteral("\u2713");
    case StitchPickerSelection::Badge::numbered:
        // badge() says numbered just when position() has a value, so the dereference holds; place
        // 0 shows as "1".
        return QString::number(*m_selection.position(id) + 1);
    case StitchPickerSelection::Badge::none:
        break;
    }
    return {};
}

void StitchPickerModel::setQuery(const QString& query) {
    // An unchanged query returns early, as a reset would cost the view its current row.
    if (m_query == query)
        return;
    m_query = query;
    refilter();
}

void StitchPickerModel::refilter() {
    const StitchTexts::PickerNeedle needle = StitchTexts::pickerNeedle(m_query);
    // A search reads the folded titles, which a library just read from disk may still be folding.
    if (!needle.matchesAll())
        m_index.awaitFoldedTexts();
    QList<core::CachedPromptPtr> rows;
    bool anyPrompt = false;
    // allRows() folds in every save so far, so its entries are current for this pass.
    for (const IndexedPrompt& row : m_index.allRows()) {
        if (row.prompt->archived() || row.prompt->deletedAt())
            continue;
        // Set before the match test, so a search without hits is told apart from a library without
        // prompts.
        anyPrompt = true;
        if (StitchTexts::pickerMatches(*row.entry, needle))
            rows.append(row.prompt);
    }
    // The rows are built before the reset starts and the empty flag changes inside it, so a
    // modelReset handler sees both new values together.
    beginResetModel();
    m_rows = std::move(rows);
    m_libraryEmpty = !anyPrompt;
    endResetModel();
}

QList<qint64> StitchPickerModel::ids() const {
    QList<qint64> ids;
    ids.reserve(m_rows.size());
    for (const core::CachedPromptPtr& prompt : m_rows)
        ids.append(prompt->id());
    return ids;
}

void StitchPickerModel::selectionChanged() {
    // The whole range is announced because unchoosing one row renumbers later choices: of 5, 7, 9,
    // dropping 5 turns 7 from "2" into "1". An empty list has no first or last row to name.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {badgeRole, badgeTextRole});
}

} // namespace cadrel::app
