#pragma once

#include "app/stitches/SeparatorChoice.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace cadrel::app {

// "Edit separator": three presets or a text of the user's own. Save hands the chosen text to
// onSubmit (even when unchanged), then closes; Cancel, the close button and Escape only close.
class StitchSeparatorModal : public QDialog {
    Q_OBJECT

public:
    using OnSubmit = std::function<void(const QString& separator)>;

    StitchSeparatorModal(const QString& initial, OnSubmit onSubmit, QWidget* parent = nullptr);
    static StitchSeparatorModal* present(const QString& initial, OnSubmit onSubmit, QWidget* parent);

    const SeparatorChoice& choice() const { return m_choice; }
    QPlainTextEdit* editor() const { return m_editor; }
    QPushButton* rowButton(const QString& id) const;
    void save();

private:
    void refresh();

    SeparatorChoice m_choice;
    OnSubmit m_onSubmit;
    QPlainTextEdit* m_editor;
    QList<QPushButton*> m_rows;
};

} // namespace cadrel::app
