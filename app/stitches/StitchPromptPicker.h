#pragma once

#include "app/stitches/StitchPickerSelection.h"
#include "core/store/CachedPrompt.h"

#include <QDialog>
#include <QList>
#include <QSet>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace cadrel::app {

class LibraryIndex;

// The sheet in which the user picks prompts of the cached library, in an order of their choosing.
// Lists live prompts that are not archived, most recently modified first; the search filters in
// memory over rows read again only when the library changes. Calls onConfirm with the chosen ids
// in the order of choice, then closes; any other way of closing calls nothing.
class StitchPromptPicker : public QDialog {
    Q_OBJECT

public:
    using ConfirmLabel = std::function<QString(int count)>;
    using OnConfirm = std::function<void(const QList<qint64>& ids)>;

    StitchPromptPicker(LibraryIndex& index, QSet<qint64> alreadyIncluded, const QString& title,
                       ConfirmLabel confirmLabel, OnConfirm onConfirm, QWidget* parent = nullptr);

    // Presents the picker window-modal over parent; it deletes itself when closed.
    static StitchPromptPicker* present(LibraryIndex& index, QSet<qint64> alreadyIncluded,
                                       const QString& title, ConfirmLabel confirmLabel, OnConfirm onConfirm,
                                       QWidget* parent);

    const StitchPickerSelection& selection() const { return m_selection; }
    void toggle(qint64 id);
    void setQuery(const QString& query);
    void confirm();
    // The ids listed now, in order.
    QList<qint64> visibleIds() const;
    QPushButton* confirmButton() const { return m_confirm; }
    QLineEdit* searchField() const { return m_search; }
    // The message of an empty list, or empty while rows are shown.
    QString emptyMessage() const;
    // The badge text of a listed row ("1", "✓" or empty).
    QString badgeText(qint64 id) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reloadPrompts();
    void rebuildRows();
    void refreshSelection();

    LibraryIndex& m_index;
    StitchPickerSelection m_selection;
    bool m_confirmed = false;
    ConfirmLabel m_confirmLabel;
    OnConfirm m_onConfirm;
    QList<core::CachedPromptPtr> m_prompts; // live, not archived; read on library changes only
    QString m_query;
    QLineEdit* m_search;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
    QLabel* m_empty;
    QPushButton* m_confirm;
    QList<QWidget*> m_rowWidgets;
};

} // namespace cadrel::app
