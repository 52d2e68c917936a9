#pragma once

#include "app/ai/AIServices.h"
#include "app/ai/AITextArea.h"
#include "app/ai/CreateWithAIDraft.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel::app {

class AIRunButton;

// Describes a prompt that does not exist yet and has the service draft it; the draft is created
// on the service at once, cached as synced and its id handed to the presenter, then the sheet
// closes. Closing the sheet earlier does not stop a draft in flight: the prompt is still created,
// cached and handed on, as long as the receiver still exists.
class CreateWithAISheet : public QDialog {
    Q_OBJECT
public:
    using OnPromptCreated = std::function<void(qint64 promptId)>;

    // onPromptCreated runs only while receiver (required) exists.
    CreateWithAISheet(AIServices services, QObject* receiver, OnPromptCreated onPromptCreated,
                      QWidget* parent = nullptr);

    AITextArea* goalField() const { return m_goal; }
    QLineEdit* audienceField() const { return m_audience; }
    QLineEdit* toneField() const { return m_tone; }
    QComboBox* outputTypePicker() const { return m_outputTypePicker; }
    AITextArea* contextField() const { return m_context; }
    AITextArea* constraintsField() const { return m_constraints; }
    AIRunButton* generateButton() const { return m_generate; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* errorLabel() const { return m_errorLabel; }
    bool isGenerating() const { return m_generating; }
    std::optional<QString> error() const { return m_error; }
    // 1 while a goal is given, 0.4 otherwise.
    qreal generateOpacity() const;

    // Starts a draft when the goal allows it and none is in flight (Generate, Ctrl+Return).
    void generate();

signals:
    // A draft ended in a failure shown on this sheet.
    void generationFailed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader(QWidget* card);
    QWidget* buildForm(QWidget* card);
    QWidget* buildFooter(QWidget* card);
    QWidget* field(const QString& label, QWidget* input, QWidget* parent);
    AITextArea* multiLineField(const QString& placeholder, int minimumHeight, QWidget* parent);
    CreateWithAIDraft::Brief brief() const;
    void setGenerating(bool generating);
    void setError(std::optional<QString> error);
    void updateGenerate();
    static QCoro::Task<> run(QPointer<CreateWithAISheet> sheet, AIServices services, QJsonObject requestBody,
                             std::shared_ptr<core::OutputType> outputType, QPointer<QObject> receiver,
                             OnPromptCreated onPromptCreated);

    AIServices m_services;
    QPointer<QObject> m_receiver;
    OnPromptCreated m_onPromptCreated;
    // Shared with a draft in flight, which reads it when the answer arrives.
    std::shared_ptr<core::OutputType> m_outputType;
    bool m_generating = false;
    std::optional<QString> m_error;
    AITextArea* m_goal = nullptr;
    QLineEdit* m_audience = nullptr;
    QLineEdit* m_tone = nullptr;
    QComboBox* m_outputTypePicker = nullptr;
    AITextArea* m_context = nullptr;
    AITextArea* m_constraints = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_cancel = nullptr;
    AIRunButton* m_generate = nullptr;
};

} // namespace cadrel::app
