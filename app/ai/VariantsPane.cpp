/*
 * Asks the service for variants of the prompt's text and shows each as its own headed card. run()
 * starts the request, and the callback passes the list to showVariants(), which keeps a copy and
 * rebuilds the results area.
 */
#include "app/ai/VariantsPane.h"

#include "app/ai/AIResultViews.h"
#include "app/ai/AIToolBodies.h"
#include "core/ai/VariantsResponse.h"

#include <QVBoxLayout>

namespace cadrel::app {

VariantsPane::VariantsPane(AIServices services, core::CachedPromptPtr prompt, QWidget* parent)
    : AIToolPane(services, std::move(prompt),
                 {tr("Generate a few variants of this prompt to compare side-by-side."),
                  tr("Generate Variants"), tr("Generating\u2026")},
                 parent) {}

void VariantsPane::run() {
    runRequest<core::VariantsResponse>(AIToolBodies::variantsPath,
                                       AIToolBodies::variants(m_prompt->promptText()),
                                       [this](const core::VariantsResponse& answer) {
                                           // An answer without a list counts as an empty one,
                                           // which leaves the results area cleared with no cards.
                                           showVariants(answer.variants.value_or(QStringList()));
                                       });
}

void VariantsPane::showVariants(const QStringList& variants) {
    m_variants = variants;
    clearResults();
    // Indexes start at 0 and headings at 1, so the first card reads "Variant 1".
    for (qsizetype i = 0; i < variants.size(); ++i)
        resultsLayout()->addWidget(
            AIResultViews::headedTextBox(tr("Variant %1").arg(i + 1), variants.at(i), results()));
}

} // namespace cadrel::app
