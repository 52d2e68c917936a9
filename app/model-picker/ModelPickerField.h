#pragma once

#include "core/openrouter/AvailableModel.h"
#include "theme/LongLineEdit.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace cadrel::app {

class ModelPickerList;
class ModelPickerRows;

// The compact field that names the chosen OpenRouter model and, clicked, opens a searchable popup
// of the models grouped by provider (image models marked). Choosing a row writes its slug through
// selectionChosen(); the caller keeps the selection and the list. The query stays while the field
// lives, so reopening shows the same filtered list. The rows are painted by a list view over
// ModelPickerRows: a keystroke filters the catalogue and paints only the rows in sight.
class ModelPickerField : public QPushButton {
    Q_OBJECT

public:
    // onRefresh: when given, the popup offers a refresh button that calls it.
    explicit ModelPickerField(std::function<void()> onRefresh = {}, QWidget* parent = nullptr);

    void setModels(const QList<core::AvailableModel>& models);
    void setSelection(const QString& slug);
    const QString& selection() const { return m_selection; }
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);

    // The popup while it is open (tests).
    QFrame* popup() const { return m_popup; }
    ModelPickerList* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    void showPopup();
    void choose(const QString& slug);

    QSize sizeHint() const override;

signals:
    void selectionChosen(const QString& slug);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildPopup();
    void showRowsOrEmptyState();
    const core::AvailableModel* currentModel() const;

    std::function<void()> m_onRefresh;
    QList<core::AvailableModel> m_models;
    QString m_selection;
    QString m_query;
    QPointer<QFrame> m_popup;
    theme::LongLineEdit* m_search = nullptr;
    QStackedWidget* m_body = nullptr;
    ModelPickerRows* m_rows;
    ModelPickerList* m_list = nullptr;
    QLabel* m_emptyLabel = nullptr;
};

} // namespace cadrel::app
