#pragma once

#include "app/stitches/StitchesServices.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace cadrel::app {

class StitchListRow;
class StitchesModel;

// The stitches section's middle column: the list of the user's stitches with its loading, error
// and empty states, the new-stitch picker and the delete confirmation. Reloads the list each time
// it is shown; the load runs in the model, which outlives the column.
class StitchesListPane : public QWidget {
    Q_OBJECT

public:
    StitchesListPane(const StitchesServices& services, StitchesModel& model, QWidget* parent = nullptr);

    QList<StitchListRow*> rows() const { return m_rowWidgets; }
    // Which state the content shows: "loading", "error", "rows" or "empty".
    QString contentState() const;
    QLabel* errorLabel() const { return m_errorText; }
    // The message of a refused create or delete; hidden when there is none.
    QLabel* failureLabel() const { return m_failure; }
    QPushButton* newButton() const { return m_newButton; }

    // The header's and the empty state's button: opens the picker.
    void openPicker();
    // A row's delete button: asks for confirmation first.
    void confirmDelete(qint64 id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void showSelection();
    void showFailure();
    void stepFrom(StitchListRow* row, int step);
    void refreshState();

    StitchesServices m_services;
    StitchesModel& m_model;
    QPushButton* m_newButton;
    QWidget* m_failureRow;
    QLabel* m_failure;
    QStackedWidget* m_content;
    QWidget* m_loading;
    QWidget* m_error;
    QLabel* m_errorText;
    QWidget* m_rowsPage;
    QVBoxLayout* m_rows;
    QWidget* m_empty;
    QList<StitchListRow*> m_rowWidgets;
};

} // namespace cadrel::app
