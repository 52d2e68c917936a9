/*
 * Lays out the common frame of an AI tool tab and keeps its loading and error state. A click on
 * the run button calls the tab's run(), which can go through runRequest(): that turns loading on,
 * clears the error, waits, and then shows a result or an error. The tab supplies its inputs,
 * canRun() and run().
 */
#include "app/ai/AIToolPane.h"

#include "app/ai/AIResultViews.h"
#include "app/ai/AIRunButton.h"
#include "app/common/ScrollIntoView.h"
#include "theme/LongLineBreaks.h"
#include "theme/TextStyles.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cadrel::app {

AIToolPane::AIToolPane(AIServices services, core::CachedPromptPtr prompt, const Texts& texts, QWidget* parent)
    : QWidget(parent), m_services(services), m_prompt(std::move(prompt)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the width of the content the same when results make it
    // overflow.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->addWidget(AIResultViews::secondaryLabel(texts.intro, theme::TextStyles::systemFont(12), content));
    m_inputs = new QVBoxLayout;
    m_inputs->setSpacing(12);
    stack->addLayout(m_inputs);
    m_run = new AIRunButton(texts.idle, texts.loading, content);
    // run() is virtual, so the lambda reaches the tab's version at the time of the click. The
    // button starts enabled: canRun() called in this constructor would not reach the tab's
    // override.
    connect(m_run, &QPushButton::clicked, this, [this] { run(); });
    stack->addWidget(m_run, 0, Qt::AlignLeft);
    m_errorLabel = AIResultViews::plainLabel(
        QString(), theme::TextStyles::font(theme::TextStyles::TextStyle::body), content);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->hide();
    stack->addWidget(m_errorLabel);
    m_results = new QWidget(content);
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(12);
    stack->addWidget(m_results);
    stack->addStretch(1);
    scroll->setWidget(content);
}

void AIToolPane::clearResults() {
    while (QLayoutItem* item = m_resultsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop, so the old widget is hidden now. Results
            // must be added as widgets: those inside a nested layout would stay behind when its
            // item is deleted.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void AIToolPane::setError(std::optional<QString> error) {
    m_error = std::move(error);
    // The label may show a shortened text, while m_error keeps the whole one for error().
    m_errorLabel->setText(theme::LongLineBreaks::shownInLabel(m_error.value_or(QString())));
    m_errorLabel->setVisible(m_error.has_value());
    // A failure of a button further down (the Draft tab's "Use as new prompt") shows up here.
    if (m_error)
        scrollIntoView(m_errorLabel);
}

void AIToolPane::setLoading(bool loading) {
    // Set before updateRunEnabled(), which reads it.
    m_loading = loading;
    m_run->setLoading(loading);
    updateRunEnabled();
}

void AIToolPane::updateRunEnabled() {
    m_run->setEnabled(!m_loading && canRun());
}

} // namespace cadrel::app
