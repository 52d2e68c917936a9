#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel::app {

class SaveRunAsPrompt;

// The sheet that saves one run as a new library prompt: an editable title, the output type, and
// what will be sent. The save itself lives in SaveRunAsPrompt, which outlives the sheet: closing
// the sheet while it saves does not stop the save.
class SaveAsPromptSheet : public QDialog {
    Q_OBJECT

public:
    SaveAsPromptSheet(SaveRunAsPrompt& save, QWidget* parent = nullptr);

    QLineEdit* titleField() const { return m_title; }
    QComboBox* outputTypePicker() const { return m_outputType; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* errorLabel() const { return m_error; }

private:
    QWidget* section(const QString& caption, const QString& text, bool monospaced);
    void refresh();
    void startSave();

    QPointer<SaveRunAsPrompt> m_saveRun;
    QLineEdit* m_title = nullptr;
    QComboBox* m_outputType = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace cadrel::app
