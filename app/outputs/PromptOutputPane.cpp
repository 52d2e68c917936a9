/*
 * Lays out a badge header above either the drawn output or an empty-state card, and chooses
 * between the two at each refresh. The constructor builds both alternatives once; refresh() then
 * only updates the badge, swaps visibility and sets the texts. It runs at the end of construction
 * and again whenever the library index reports changed prompts, reading type and JSON afresh
 * through the pointer kept in m_prompt.
 */
#include "app/outputs/PromptOutputPane.h"

#include "app/common/LibraryIndex.h"
#include "app/outputs/OutputCard.h"
#include "app/outputs/OutputTone.h"
#include "app/outputs/OutputView.h"
#include "theme/OutputTypeBadge.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

QLabel* centredLabel(const QFont& font, OutputTone::ColorOf color, QWidget* parent) {
    QLabel* label = OutputTone::label(QString(), font, color, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

PromptOutputPane::PromptOutputPane(OutputsServices services, LibraryIndex& index,
                                   core::CachedPromptPtr prompt, QWidget* parent)
    : QWidget(parent), m_prompt(std::move(prompt)),
      m_badge(new theme::OutputTypeBadge(core::OutputType::text, true, this)),
      m_output(new OutputView(services, this)), m_empty(new OutputCard(8, this)) {
    auto* header = new QHBoxLayout;
    auto* title = centredLabel(theme::TextStyles::systemFont(10, QFont::DemiBold),
                               theme::SystemColors::secondaryLabel, this);
    title->setText(tr("SAMPLE OUTPUT"));
    // centredLabel() turns wrapping on; the heading switches it off again so that it stays on one
    // line beside the badge.
    title->setWordWrap(false);
    header->addWidget(title);
    header->addWidget(m_badge);
    header->addStretch();

    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(20, 20, 20, 20);
    emptyColumn->setSpacing(10);
    auto* symbol = new QLabel(m_empty);
    symbol->setAlignment(Qt::AlignCenter);
    OutputTone::symbolPicture(symbol, QStringLiteral("photo"), 28, theme::SystemColors::secondaryLabel);
    m_emptyTitle =
        centredLabel(theme::TextStyles::systemFont(12, QFont::DemiBold), theme::SystemColors::label, m_empty);
    m_emptyLine =
        centredLabel(theme::TextStyles::systemFont(10), theme::SystemColors::secondaryLabel, m_empty);
    m_emptyLine->setMaximumWidth(320);
    emptyColumn->addStretch();
    emptyColumn->addWidget(symbol);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyLine, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(header);
    // The stretch of 1 gives the output the spare height while it shows, ahead of the card and the
    // spacer, which have none; a hidden widget takes no room in the layout.
    column->addWidget(m_output, 1);
    column->addWidget(m_empty);
    column->addStretch();

    connect(&index, &LibraryIndex::promptsChanged, this, &PromptOutputPane::refresh);
    // Comes last because refresh() writes to m_emptyTitle and m_emptyLine, which are created in
    // the body above.
    refresh();
}

void PromptOutputPane::refresh() {
    const core::OutputType type = m_prompt->outputType();
    m_badge->setType(type);
    m_output->setStoredOutput(type, m_prompt->outputJSON());
    // Asked after setStoredOutput(), so the answer concerns the output just handed over. A long
    // text still being read on a worker thread counts as content, so its reading line shows rather
    // than the empty card.
    const bool content = m_output->hasContent();
    m_output->setVisible(content);
    m_empty->setVisible(!content);
    const bool image = type == core::OutputType::image;
    m_empty->setMinimumHeight(image ? 140 : 220);
    m_emptyTitle->setText(image ? QStringLiteral("Ready for your image tool")
                                : QStringLiteral("No sample output yet"));
    m_emptyLine->setText(
        image ? QStringLiteral("Copy this prompt into your image tool. Save an example result here later.")
              : QStringLiteral(
                    "Add an example response so future-you (and anyone you share this with) knows what "
                    "to expect."));
}

} // namespace cadrel::app
