#pragma once

#include "app/model-picker/ModelPickerFilter.h"
#include "core/openrouter/AvailableModel.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace cadrel::app {

// The picker's rows: a header per provider group, then the group's models, for the models that
// match the query. The models' searched texts, image marks and provider order are worked out when
// the list is given, so a keystroke is one pass of comparisons; the view paints only the rows in
// sight.
class ModelPickerRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        slugRole = Qt::UserRole,
        headerRole,   // bool: a provider header, not a model
        imageRole,    // bool: the slug names an image model (the "IMAGE" badge)
        selectedRole, // bool: the row's slug is the selection
    };

    explicit ModelPickerRows(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setModels(const QList<core::AvailableModel>& models);
    void setQuery(const QString& query);
    void setSelection(const QString& slug);

    bool isHeader(int row) const { return m_rows.at(row).model < 0; }
    // The header of the group a row belongs to (a header's is itself), and the next group's
    // header after a row (-1 past the last group).
    int headerOf(int row) const { return m_rows.at(row).header; }
    int nextHeaderAfter(int row) const;

private:
    struct Row {
        int model = -1; // index into m_models; -1 for a header
        int group = 0;  // index into m_providers
        int header = 0; // the row of the group's header
    };
    void refilter();

    QList<core::AvailableModel> m_models;
    std::vector<ModelPickerFilter::FoldedModel> m_folded;
    std::vector<bool> m_image;
    std::vector<int> m_groupOf; // per model, its provider's place in m_providers
    QStringList m_providers;    // sorted
    QStringList m_headers;      // upper-cased, per provider
    QString m_query;
    QString m_selection;
    std::vector<Row> m_rows;
};

} // namespace cadrel::app
