#pragma once

#include "theme/ElidedLabel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace cadrel::theme {
class LongTextEdit;
}

namespace cadrel::app {

class ModelPickerField;
class PlaygroundController;
class PlaygroundModel;

// The request side of the Playground: the key setup card, or the system and user messages, the
// model, the sampling sliders and the Run/Stop bar (Ctrl+Return). Every action goes through the
// long-lived PlaygroundController; the pane only shows the shared model. The library window
// shows it as the Playground section's content column, beside PlaygroundResponsePane.
class PlaygroundEditorPane : public QWidget {
    Q_OBJECT

public:
    PlaygroundEditorPane(PlaygroundController& controller, QWidget* parent = nullptr);

    QPushButton* runButton() const { return m_runButton; }
    theme::LongTextEdit* systemEditor() const { return m_systemEditor; }
    theme::LongTextEdit* userEditor() const { return m_userEditor; }
    ModelPickerField* modelPicker() const { return m_picker; }
    QStackedWidget* body() const { return m_body; }
    QLabel* fromCaption() const { return m_fromCaption; }
    QToolButton* keyMenuButton() const { return m_keyMenu; }
    QSlider* temperatureSlider() const { return m_temperatureSlider; }
    QSlider* maxTokensSlider() const { return m_maxTokensSlider; }
    QLabel* noParametersNote() const { return m_noParameters; }
    QWidget* imageNote() const { return m_imageNote; }
    // The key editor while it is open.
    QDialog* keyEditor() const { return m_keyEditor; }

    void openKeyEditor();
    void runOrStop();

    // The slider's upper end for a completion limit (8192 when unknown).
    static int maxTokensUpperBound(std::optional<qint64> limit);

protected:
    void changeEvent(QEvent* event) override;
    // Coming on screen applies a waiting load request and fetches the model list (the catalog's
    // cache usually answers).
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildKeyCard();
    QWidget* buildForm();
    QWidget* buildRunBar();
    void refresh();
    void refreshParameters();
    void restyle();
    void showKeyTestResult(bool valid, const QString& message, const QString& detail);

    PlaygroundController& m_controller;
    PlaygroundModel& m_model;
    QLabel* m_dot = nullptr;
    theme::ElidedLabel* m_fromCaption = nullptr;
    QProgressBar* m_testingIndicator = nullptr;
    QToolButton* m_keyMenu = nullptr;
    QToolButton* m_reset = nullptr;
    QLabel* m_keyIcon = nullptr;
    QAction* m_testKeyAction = nullptr;
    QStackedWidget* m_body = nullptr;
    theme::LongTextEdit* m_systemEditor = nullptr;
    theme::LongTextEdit* m_userEditor = nullptr;
    ModelPickerField* m_picker = nullptr;
    QWidget* m_temperatureBlock = nullptr;
    QLabel* m_temperatureValue = nullptr;
    QSlider* m_temperatureSlider = nullptr;
    QWidget* m_maxTokensBlock = nullptr;
    QLabel* m_maxTokensValue = nullptr;
    QSlider* m_maxTokensSlider = nullptr;
    QLabel* m_noParameters = nullptr;
    QWidget* m_imageNote = nullptr;
    QPushButton* m_runButton = nullptr;
    QLabel* m_runIcon = nullptr;
    QLabel* m_runText = nullptr;
    QPointer<QDialog> m_keyEditor;
    bool m_updating = false;
};

} // namespace cadrel::app
