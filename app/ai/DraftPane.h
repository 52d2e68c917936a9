#pragma once

#include "app/ai/AITextArea.h"
#include "app/ai/AIToolPane.h"
#include "core/ai/DraftResponse.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel::app {

// The Draft tab: a brand-new prompt drafted from a goal, an audience and a tone. "Use as new
// prompt" creates it on the service and caches it; the sheet's own prompt is never touched. One
// draft makes at most one prompt: the button waits while its request runs and stays off once the
// prompt exists, beside "Created “…”" and a way to open it.
class DraftPane : public AIToolPane {
    Q_OBJECT
public:
    DraftPane(AIServices services, core::CachedPromptPtr prompt, QWidget* parent = nullptr);

    AITextArea* goalField() const { return m_goal; }
    QLineEdit* audienceField() const { return m_audience; }
    QLineEdit* toneField() const { return m_tone; }
    const std::optional<core::DraftResponse>& result() const { return m_result; }
    QPushButton* useAsNewPromptButton() const { return m_useAsNew; }
    QLabel* createdLabel() const { return m_createdLabel; }
    QPushButton* openCreatedButton() const { return m_openCreated; }

    // How "Open" shows a created prompt; without one the confirmation offers no button.
    void setOpenPrompt(std::function<void(qint64)> openPrompt) { m_openPrompt = std::move(openPrompt); }

    // Creates a prompt from the shown draft; nothing happens without a drafted text, while a
    // creation runs, or once this draft has made its prompt. A failed creation may be retried.
    void useAsNewPrompt();

signals:
    // A creation ended while the pane still existed (successfully or with its error shown).
    void creationFinished();

protected:
    bool canRun() const override;
    void run() override;

private:
    void showResult(const core::DraftResponse& result);
    QCoro::Task<> create(QJsonObject payload, QString title);
    void setCreating(bool creating);
    void showCreated(qint64 id, const QString& title);

    AITextArea* m_goal = nullptr;
    QLineEdit* m_audience = nullptr;
    QLineEdit* m_tone = nullptr;
    QPushButton* m_useAsNew = nullptr;
    QLabel* m_createdLabel = nullptr;
    QPushButton* m_openCreated = nullptr;
    std::function<void(qint64)> m_openPrompt;
    std::optional<core::DraftResponse> m_result;
    // Tells a finishing creation whether the draft it came from is still the one shown.
    int m_draftNumber = 0;
    bool m_creating = false;
    std::optional<qint64> m_createdId;
};

} // namespace cadrel::app
