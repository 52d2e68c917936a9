#pragma once

#include "app/ai/AIServices.h"
#include "app/ai/AIToolRun.h"
#include "app/common/CoroutineGuard.h"
#include "core/store/CachedPrompt.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace cadrel::app {

class AIRunButton;

// The frame every tab of the AI tools sheet shares (intro line, the tab's inputs, the run button,
// the error line, the results) and its one run sequence.
class AIToolPane : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString intro;
        QString idle;
        QString loading;
    };

    AIToolPane(AIServices services, core::CachedPromptPtr prompt, const Texts& texts, QWidget* parent);

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    AIRunButton* runButton() const { return m_run; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QWidget* results() const { return m_results; }

signals:
    // A run ended (with its result or its error) while the pane still existed.
    void runFinished();

protected:
    // The tab's own inputs go here, above the run button.
    QVBoxLayout* inputs() const { return m_inputs; }
    QVBoxLayout* resultsLayout() const { return m_resultsLayout; }
    void clearResults();
    void setError(std::optional<QString> error);
    // Enables the run button when no request is in flight and the tab's own condition holds.
    void updateRunEnabled();
    virtual bool canRun() const { return true; }
    virtual void run() = 0;

    // The run sequence: loading on and the error cleared (the shown result stays); the request on
    // the long-lived services; then, only while the pane exists, the answer handed to `show` or
    // the failure's text shown, and loading off.
    template <class R>
    QCoro::Task<> runRequest(QString path, QJsonObject body, std::function<void(const R&)> show) {
        setLoading(true);
        setError(std::nullopt);
        const auto outcome =
            co_await whileAlive(this, AIToolRun::post<R>(m_services.ai, std::move(path), std::move(body)));
        if (!outcome)
            co_return;
        if (const R* result = std::get_if<0>(&*outcome))
            show(*result);
        else
            setError(std::get<1>(*outcome));
        setLoading(false);
        emit runFinished();
    }

    const AIServices m_services;
    const core::CachedPromptPtr m_prompt;

private:
    void setLoading(bool loading);

    bool m_loading = false;
    std::optional<QString> m_error;
    QVBoxLayout* m_inputs = nullptr;
    AIRunButton* m_run = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
};

} // namespace cadrel::app
