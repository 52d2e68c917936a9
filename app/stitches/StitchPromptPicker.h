#pragma once

#include "app/stitches/StitchPickerSelection.h"
#include "theme/LongLineEdit.h"

#include <QDialog>
#include <QList>
#include <QSet>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace cadrel::app {

class LibraryIndex;
class StitchPickerModel;

// The sheet in which the user picks prompts of the cached library, in an order of their choosing.
// Lists live prompts that are not archived, most recently modified first, filtered by the search;
// rows are drawn as they scroll into view, so the library's size costs nothing per keystroke but
// one pass over its index. Calls onConfirm with the chosen ids in the order of choice, then
// closes; any other way of closing calls nothing.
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
    QListView* listView() const { return m_list; }
    // The message of an empty list, or empty while rows are shown.
    QString emptyMessage() const;
    // The badge text of a listed row ("1", "✓" or empty).
    QString badgeText(qint64 id) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRowsOrMessage();
    void refreshSelection();

    StitchPickerSelection m_selection;
    bool m_confirmed = false;
    ConfirmLabel m_confirmLabel;
    OnConfirm m_onConfirm;
    StitchPickerModel* m_model;
    theme::LongLineEdit* m_search;
    QStackedWidget* m_listArea;
    QListView* m_list;
    QLabel* m_empty;
    QPushButton* m_confirm;
};

} // namespace cadrel::app
