#pragma once

#include "app/ai/AIToolPane.h"
#include "core/ai/SuggestImprovementsResult.h"

namespace cadrel::app {

// The Suggest tab: the service's issues, suggestions and improved version of the prompt's text.
// It offers no action on them.
class SuggestPane : public AIToolPane {
    Q_OBJECT
public:
    SuggestPane(AIServices services, core::CachedPromptPtr prompt, QWidget* parent = nullptr);

    const std::optional<core::SuggestImprovementsResult>& result() const { return m_result; }

protected:
    void run() override;

private:
    void showResult(const core::SuggestImprovementsResult& result);

    std::optional<core::SuggestImprovementsResult> m_result;
};

} // namespace cadrel::app
