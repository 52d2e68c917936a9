#include "app/ai/DraftPane.h"

#include "app/ai/AIResultViews.h"
#include "app/ai/AIRunButton.h"
#include "app/ai/AITextArea.h"
#include "app/ai/AIToolBodies.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

QLineEdit* lineField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("field"));
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace

DraftPane::DraftPane(AIServices services, core::CachedPromptPtr prompt, QWidget* parent)
    : AIToolPane(services, std::move(prompt),
                 {tr("Generate a brand-new prompt from a goal, audience, and tone."), tr("Generate Draft"),
                  tr("Drafting\u2026")},
                 parent) {
    QWidget* owner = runButton()->parentWidget();
    // Between two and four lines; longer goals scroll.
    m_goal = new AITextArea(2, 4, 0, owner);
    m_goal->setObjectName(QStringLiteral("field"));
    m_goal->setPlaceholderText(tr("Goal (required)"));
    m_audience = lineField(tr("Audience (optional)"), owner);
    m_tone = lineField(tr("Tone (optional)"), owner);
    inputs()->addWidget(m_goal);
    inputs()->addWidget(m_audience);
    inputs()->addWidget(m_tone);
    connect(m_goal, &QPlainTextEdit::textChanged, this, &DraftPane::updateRunEnabled);
    updateRunEnabled();
}

bool DraftPane::canRun() const {
    // As typed: a goal of spaces still counts.
    return !m_goal->toPlainText().isEmpty();
}

void DraftPane::run() {
    runRequest<core::DraftResponse>(
        AIToolBodies::draftPath,
        AIToolBodies::draft(m_goal->toPlainText(), m_audience->text(), m_tone->text()),
        [this](const core::DraftResponse& result) { showResult(result); });
}

void DraftPane::showResult(const core::DraftResponse& result) {
    m_result = result;
    clearResults();
    QWidget* box = results();
    if (result.title)
        resultsLayout()->addWidget(AIResultViews::heading(*result.title, box));
    if (result.promptText)
        resultsLayout()->addWidget(AIResultViews::resultTextBox(*result.promptText, box));
    auto* row = new QWidget(box);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addStretch(1);
    m_useAsNew = new QPushButton(tr("Use as new prompt"), row);
    m_useAsNew->setObjectName(QStringLiteral("prominent"));
    connect(m_useAsNew, &QPushButton::clicked, this, &DraftPane::useAsNewPrompt);
    rowLayout->addWidget(m_useAsNew);
    resultsLayout()->addWidget(row);
}

void DraftPane::useAsNewPrompt() {
    if (!m_result)
        return;
    if (std::optional<QJsonObject> payload = AIToolBodies::newPrompt(*m_result))
        create(std::move(*payload));
}

QCoro::Task<> DraftPane::create(QJsonObject payload) {
    // The creation and the cache write finish even when the pane or the sheet has gone; only the
    // error line needs the pane.
    const auto outcome = co_await whileAlive(this, AIToolRun::createAndCache(m_services, std::move(payload)));
    if (!outcome)
        co_return;
    if (const QString* failure = std::get_if<1>(&*outcome))
        setError(*failure);
    emit creationFinished();
}

} // namespace cadrel::app
