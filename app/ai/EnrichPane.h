#pragma once

#include "app/ai/AIToolPane.h"
#include "core/ai/EnrichResponse.h"

namespace cadrel::app {

// The Enrich tab: proposals for the prompt's title, description, tags and body in one pass. It
// only shows them; the prompt stays as it is.
class EnrichPane : public AIToolPane {
    Q_OBJECT
public:
    EnrichPane(AIServices services, core::CachedPromptPtr prompt, QWidget* parent = nullptr);

    const std::optional<core::EnrichResponse>& result() const { return m_result; }

protected:
    void run() override;

private:
    void showResult(const core::EnrichResponse& result);
    QWidget* tagsSection(const QStringList& tags, QWidget* parent);

    std::optional<core::EnrichResponse> m_result;
};

} // namespace cadrel::app
