/*
 * Turns a list of models and a query into flat rows grouped under provider headers, for a view to
 * show. setModels() works out the per-model data once, and refilter() then rebuilds m_rows from it
 * whenever the list or the query changes. Each row holds indices rather than copies, so data()
 * looks the model or header text up on demand. A selection change leaves the rows alone and only
 * announces that selectedRole may differ.
 */
#include "app/model-picker/ModelPickerRows.h"

#include "core/openrouter/OpenRouterClient.h"

#include <QHash>

namespace cadrel::app {

ModelPickerRows::ModelPickerRows(QObject* parent) : QAbstractListModel(parent) {}

int ModelPickerRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ModelPickerRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[size_t(index.row())];
    // Header rows have no model, so they must be answered before the lookup below, which would
    // otherwise use index -1.
    if (row.model < 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return m_headers.at(row.group);
        case headerRole:
            return true;
        default:
            return {};
        }
    }
    const core::AvailableModel& model = m_models.at(row.model);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return model.label;
    case headerRole:
        return false;
    case slugRole:
        return model.slug;
    case imageRole:
        // The cast gives QVariant a plain bool, whatever vector<bool> hands back.
        return bool(m_image[size_t(row.model)]);
    case selectedRole:
        return model.slug == m_selection;
    default:
        return {};
    }
}

Qt::ItemFlags ModelPickerRows::flags(const QModelIndex& index) const {
    if (!index.isValid() || isHeader(index.row()))
        return Qt::NoItemFlags;
    // Rows are enabled but not selectable: the choice is kept in m_selection and shown through
    // selectedRole.
    return Qt::ItemIsEnabled;
}

// A group's rows are contiguous, so the first row of another group is its header. With header 0,
// models 1 and 2, header 3 and model 4, row 1 gives 3 and row 4 gives -1. The row must exist.
int ModelPickerRows::nextHeaderAfter(int row) const {
    const int group = m_rows.at(size_t(row)).group;
    for (int r = row + 1; r < int(m_rows.size()); ++r) {
        if (m_rows[size_t(r)].group != group)
            return r;
    }
    return -1;
}

void ModelPickerRows::setModels(const QList<core::AvailableModel>& models) {
    m_models = models;
    m_providers = ModelPickerFilter::providerOrder(models);
    QHash<QString, int> place;
    m_headers.clear();
    for (const QString& provider : std::as_const(m_providers)) {
        place.insert(provider, int(m_headers.size()));
        m_headers.append(provider.toUpper());
    }
    m_folded.clear();
    m_image.clear();
    m_groupOf.clear();
    for (const core::AvailableModel& model : models) {
        m_folded.push_back(ModelPickerFilter::folded(model));
        m_image.push_back(core::OpenRouterClient::isImageModel(model.slug));
        // value() gives 0, the first group, for an unknown provider, so the provider order has to
        // cover the whole list.
        m_groupOf.push_back(place.value(model.provider));
    }
    // m_rows still indexes the previous list until this call.
    refilter();
}

void ModelPickerRows::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    refilter();
}

void ModelPickerRows::setSelection(const QString& slug) {
    if (slug == m_selection)
        return;
    m_selection = slug;
    // The range spans all rows, so both the old and the new selection repaint without being
    // searched for.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {selectedRole});
}

void ModelPickerRows::refilter() {
    // Kept models, bucketed by group in one pass; inside a group they keep the list's order.
    const QString q = m_query.toLower();
    std::vector<std::vector<int>> byGroup(size_t(m_providers.size()));
    for (size_t i = 0; i < m_folded.size(); ++i) {
        if (q.isEmpty() || ModelPickerFilter::matches(m_folded[i], q))
            byGroup[size_t(m_groupOf[i])].push_back(int(i));
    }
    beginResetModel();
    m_rows.clear();
    for (size_t group = 0; group < byGroup.size(); ++group) {
        if (byGroup[group].empty())
            continue;
        const int header = int(m_rows.size());
        // The header stores its own row, taken before the push. Models 0 and 2 in group 0 and
        // model 1 in group 1 give headers at rows 0 and 3.
        m_rows.push_back({-1, int(group), header});
        for (int model : byGroup[group])
            m_rows.push_back({model, int(group), header});
    }
    endResetModel();
}

} // namespace cadrel::app
