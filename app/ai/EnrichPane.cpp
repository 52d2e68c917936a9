/*
 * Sends the pane's prompt to the enrich service and lists the proposals that come back. run()
 * starts the typed request, and its callback hands the response to showResult(), which stores it
 * and rebuilds the result area from it. The parts of a response are optional, and a part that is
 * absent gets no widget.
 */
#include "app/ai/EnrichPane.h"

#include "app/ai/AIResultViews.h"
#include "app/ai/AIToolBodies.h"
#include "theme/FlowLayout.h"
#include "theme/TagPill.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cadrel::app {

EnrichPane::EnrichPane(AIServices services, core::CachedPromptPtr prompt, QWidget* parent)
    : AIToolPane(services, std::move(prompt),
                 {tr("Improve title, description, tags, and prompt text in one pass."), tr("Run Enrich"),
                  tr("Enriching\u2026")},
                 parent) {}

void EnrichPane::run() {
    runRequest<core::EnrichResponse>(AIToolBodies::enrichPath, AIToolBodies::enrich(*m_prompt),
                                     [this](const core::EnrichResponse& result) { showResult(result); });
}

void EnrichPane::showResult(const core::EnrichResponse& result) {
    // Stored before the old widgets go, so result() and the rebuilt view describe the same
    // response.
    m_result = result;
    clearResults();
    QWidget* box = results();
    if (result.improvedTitle)
        resultsLayout()->addWidget(
            AIResultViews::labeledResultField(tr("Improved title"), *result.improvedTitle, box));
    if (result.improvedDescription)
        resultsLayout()->addWidget(
            AIResultViews::labeledResultField(tr("Improved description"), *result.improvedDescription, box));
    // An empty tag list is treated like a missing one, or the caption would stand above an empty
    // row.
    if (result.tags && !result.tags->isEmpty())
        resultsLayout()->addWidget(tagsSection(*result.tags, box));
    if (result.improvedPromptText)
        resultsLayout()->addWidget(
            AIResultViews::captionedTextBox(tr("Improved prompt body"), *result.improvedPromptText, box));
}

QWidget* EnrichPane::tagsSection(const QStringList& tags, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(AIResultViews::caption(tr("Suggested tags"), section));
    auto* pills = new QWidget(section);
    // Pills that do not fit beside each other continue on the next line instead of widening the
    // pane.
    auto* flow = new theme::FlowLayout(pills, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& tag : tags)
        flow->addWidget(new theme::TagPill(tag, pills));
    column->addWidget(pills);
    return section;
}

} // namespace cadrel::app
