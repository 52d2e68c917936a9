#pragma once

#include "app/stitches/StitchPickerSelection.h"
#include "core/store/CachedPrompt.h"

#include <QAbstractListModel>
#include <QList>

namespace cadrel::app {

class LibraryIndex;

// The picker's rows: the live prompts that are not archived, most recently modified first, that
// match the search. Filtering is one pass over the library index's lower-cased titles and tags per
// change of the search or the library; the view builds only the rows it shows.
class StitchPickerModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        idRole = Qt::UserRole + 1,
        subtitleRole,
        badgeRole,     // StitchPickerSelection::Badge, as int
        badgeTextRole, // "1", "✓" or empty
        includedRole,
    };

    StitchPickerModel(LibraryIndex& index, const StitchPickerSelection& selection, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setQuery(const QString& query);
    const QString& query() const { return m_query; }
    // Whether the library (live, not archived) has no prompt at all.
    bool libraryEmpty() const { return m_libraryEmpty; }
    qint64 idAt(int row) const { return m_rows.at(row)->id(); }
    QList<qint64> ids() const;
    // The selection changed: badges and fills are drawn again.
    void selectionChanged();
    QString badgeText(qint64 id) const;

private:
    void refilter();

    LibraryIndex& m_index;
    const StitchPickerSelection& m_selection;
    QString m_query;
    QList<core::CachedPromptPtr> m_rows;
    bool m_libraryEmpty = true;
};

} // namespace cadrel::app
