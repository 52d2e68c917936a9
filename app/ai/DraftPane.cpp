#include "app/ai/DraftPane.h"

#include "app/ai/AIResultViews.h"
#include "app/ai/AIRunButton.h"
#include "app/ai/AITextArea.h"
#include "app/ai/AIToolBodies.h"
#include "theme/LongLineEdit.h"
#include "theme/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

// Audience and tone are sent as typed: a long paste is kept whole, not cut at a line edit's limit.
QLineEdit* lineField(const QString& placeholder, QWidget* parent) {
    auto* field = new theme::LongLineEdit(parent);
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
    return !m_goal->text().isEmpty();
}

void DraftPane::run() {
    runRequest<core::DraftResponse>(AIToolBodies::draftPath,
                                    AIToolBodies::draft(m_goal->text(), m_audience->text(), m_tone->text()),
                                    [this](const core::DraftResponse& result) { showResult(result); });
}

void DraftPane::showResult(const core::DraftResponse& result) {
    m_result = result;
    ++m_draftNumber;
    m_creating = false;
    m_createdId.reset();
    clearResults();
    QWidget* box = results();
    if (result.title)
        resultsLayout()->addWidget(AIResultViews::wholeText(
            *result.title, theme::TextStyles::font(theme::TextStyles::TextStyle::headline), 3, box));
    if (result.promptText)
        resultsLayout()->addWidget(AIResultViews::resultTextBox(*result.promptText, box));
    auto* row = new QWidget(box);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_createdLabel = nullptr;
    rowLayout->addStretch(1);
    // "Open" comes up on the left, away from the button: the second click of a double click on
    // "Use as new prompt" must not land on it.
    m_openCreated = new QPushButton(tr("Open"), row);
    m_openCreated->setAutoDefault(false);
    m_openCreated->hide();
    connect(m_openCreated, &QPushButton::clicked, this, [this] {
        if (m_createdId && m_openPrompt)
            m_openPrompt(*m_createdId);
    });
    rowLayout->insertWidget(0, m_openCreated);
    m_useAsNew = new QPushButton(tr("Use as new prompt"), row);
    m_useAsNew->setObjectName(QStringLiteral("prominent"));
    m_useAsNew->setAutoDefault(false);
    connect(m_useAsNew, &QPushButton::clicked, this, &DraftPane::useAsNewPrompt);
    rowLayout->addWidget(m_useAsNew);
    resultsLayout()->addWidget(row);
}

void DraftPane::useAsNewPrompt() {
    if (!m_result || m_creating || m_createdId)
        return;
    if (std::optional<QJsonObject> payload = AIToolBodies::newPrompt(*m_result)) {
        const QString title = payload->value(QStringLiteral("title")).toString();
        create(std::move(*payload), title);
    }
}

void DraftPane::setCreating(bool creating) {
    m_creating = creating;
    if (!m_useAsNew)
        return;
    m_useAsNew->setEnabled(!creating);
    m_useAsNew->setText(creating ? tr("Creating\u2026") : tr("Use as new prompt"));
}

void DraftPane::showCreated(qint64 id, const QString& title) {
    m_createdId = id;
    m_useAsNew->setEnabled(false);
    // Made only now, so the draft's own texts are all the results hold until then.
    QWidget* row = m_useAsNew->parentWidget();
    m_createdLabel = new QLabel(tr("Created \u201c%1\u201d").arg(title), row);
    m_createdLabel->setTextFormat(Qt::PlainText);
    m_createdLabel->setObjectName(QStringLiteral("createdNote"));
    static_cast<QHBoxLayout*>(row->layout())->insertWidget(0, m_createdLabel);
    m_createdLabel->show();
    m_openCreated->setVisible(bool(m_openPrompt));
}

QCoro::Task<> DraftPane::create(QJsonObject payload, QString title) {
    setCreating(true);
    const int draft = m_draftNumber;
    // The creation and the cache write finish even when the pane or the sheet has gone; only the
    // confirmation and the error line need the pane.
    const auto outcome = co_await whileAlive(this, AIToolRun::createAndCache(m_services, std::move(payload)));
    if (!outcome)
        co_return;
    // A newer draft has replaced the one this creation came from: its own button stays as it is.
    if (draft != m_draftNumber) {
        emit creationFinished();
        co_return;
    }
    setCreating(false);
    if (const qint64* id = std::get_if<0>(&*outcome))
        showCreated(*id, title);
    else
        setError(std::get<1>(*outcome));
    // The service may have it already, or the outbox sends it: the same draft is not offered again.
    if (const QString* message = std::get_if<1>(&*outcome);
        message && m_useAsNew && AIToolRun::isHandedOver(*message))
        m_useAsNew->setEnabled(false);
    emit creationFinished();
}

} // namespace cadrel::app
