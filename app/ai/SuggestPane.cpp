/*
 * Sends the prompt's text to the service for suggestions and lays the answer out as up to three
 * sections. The base pane is given the intro and button words; run() starts the request, and its
 * callback hands the typed answer to showResult(), which stores it and rebuilds the results area
 * from nothing.
 */
#include "app/ai/SuggestPane.h"

#include "app/ai/AIResultViews.h"
#include "app/ai/AIToolBodies.h"
#include "theme/AppColors.h"
#include "theme/MacDesignTokens.h"

#include <QVBoxLayout>

namespace cadrel::app {

SuggestPane::SuggestPane(AIServices services, core::CachedPromptPtr prompt, QWidget* parent)
    : AIToolPane(services, std::move(prompt),
                 {tr("Get suggestions to improve this prompt's clarity, structure, and reliability."),
                  tr("Run Suggest"), tr("Analyzing\u2026")},
                 parent) {}

void SuggestPane::run() {
    runRequest<core::SuggestImprovementsResult>(
        AIToolBodies::suggestPath, AIToolBodies::suggest(m_prompt->promptText()),
        [this](const core::SuggestImprovementsResult& result) { showResult(result); });
}

void SuggestPane::showResult(const core::SuggestImprovementsResult& result) {
    m_result = result;
    // Old sections go first, so a second run replaces the first answer instead of being appended
    // below it.
    clearResults();
    QWidget* box = results();
    // A missing list and an empty one are treated alike: neither leaves a bare heading behind.
    if (result.issues && !result.issues->isEmpty())
        resultsLayout()->addWidget(AIResultViews::bulletSection(
            tr("Issues"), *result.issues, [](const QPalette&) { return theme::MacDesignTokens::orange(); },
            box));
    if (result.suggestions && !result.suggestions->isEmpty())
        resultsLayout()->addWidget(AIResultViews::bulletSection(
            tr("Suggestions"), *result.suggestions,
            [](const QPalette& palette) { return theme::AppColors::accent().resolve(palette); }, box));
    if (result.improved && !result.improved->isEmpty())
        resultsLayout()->addWidget(
            AIResultViews::headedTextBox(tr("Improved version"), *result.improved, box));
}

} // namespace cadrel::app
