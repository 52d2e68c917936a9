#pragma once

#include "app/ai/AIToolPane.h"
#include "core/ai/DraftResponse.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace cadrel::app {

// The Draft tab: a brand-new prompt drafted from a goal, an audience and a tone. "Use as new
// prompt" creates it on the service and caches it; the sheet's own prompt is never touched.
class DraftPane : public AIToolPane {
    Q_OBJECT
public:
    DraftPane(AIServices services, core::CachedPromptPtr prompt, QWidget* parent = nullptr);

    QPlainTextEdit* goalField() const { return m_goal; }
    QLineEdit* audienceField() const { return m_audience; }
    QLineEdit* toneField() const { return m_tone; }
    const std::optional<core::DraftResponse>& result() const { return m_result; }
    QPushButton* useAsNewPromptButton() const { return m_useAsNew; }

    // Creates a prompt from the shown draft; nothing happens without a drafted text. Not guarded:
    // each press creates one more prompt.
    void useAsNewPrompt();

signals:
    // A creation ended while the pane still existed (successfully or with its error shown).
    void creationFinished();

protected:
    bool canRun() const override;
    void run() override;

private:
    void showResult(const core::DraftResponse& result);
    QCoro::Task<> create(QJsonObject payload);

    QPlainTextEdit* m_goal = nullptr;
    QLineEdit* m_audience = nullptr;
    QLineEdit* m_tone = nullptr;
    QPushButton* m_useAsNew = nullptr;
    std::optional<core::DraftResponse> m_result;
};

} // namespace cadrel::app
