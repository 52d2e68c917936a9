/*
 * Shows one page of a stack for the model's current state. Four fixed pages are built once; the
 * stitch detail is created when a stitch can be shown and discarded when another one, or none,
 * takes its place. The connected model signals lead to refresh(), which works the page out afresh
 * from the model. m_state names the page last chosen, and m_stitchChanged carries the news of a
 * loaded stitch into refresh().
 */
#include "app/stitches/StitchesDetailPane.h"

#include "app/stitches/StitchDetail.h"
#include "app/stitches/StitchIconTile.h"
#include "app/stitches/StitchStyle.h"
#include "app/stitches/StitchesModel.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace cadrel::app {

namespace {

// A range of 0 to 0 turns the progress bar into a busy indicator without a percentage. The equal
// stretches above and below centre it in the page.
QWidget* indicator(const QString& text, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* bar = new QProgressBar(page);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(140);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    if (!text.isEmpty())
        layout->addWidget(StitchStyle::plainLabel(text, QStringLiteral("secondary"), page), 0,
                          Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

} // namespace

StitchesDetailPane::StitchesDetailPane(const StitchesServices& services, StitchesModel& model,
                                       QWidget* parent)
    : QWidget(parent), m_services(services), m_model(model) {
    setObjectName(QStringLiteral("StitchesDetailPane"));
    QVBoxLayout* layout = StitchStyle::styledBody(this, QStringLiteral("raised"));
    QWidget* body = layout->parentWidget();
    m_stack = new QStackedWidget(body);
    layout->addWidget(m_stack);

    m_placeholder = new QWidget(m_stack);
    auto* placeholder = new QVBoxLayout(m_placeholder);
    placeholder->setContentsMargins(20, 20, 20, 20);
    placeholder->setSpacing(12);
    placeholder->addStretch(1);
    placeholder->addWidget(new StitchIconTile(64, 16, m_placeholder), 0, Qt::AlignHCenter);
    placeholder->addWidget(
        StitchStyle::plainLabel(QStringLiteral("Select a stitch"), QStringLiteral("heading"), m_placeholder),
        0, Qt::AlignHCenter);
    QLabel* hint = StitchStyle::plainLabel(
        QStringLiteral(
            "Pick one from the list, or create a new chain to combine multiple prompts into one copy."),
        QStringLiteral("secondary"), m_placeholder);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    placeholder->addWidget(hint);
    placeholder->addStretch(1);
    m_loadingLabelled = indicator(QStringLiteral("Loading stitch\u2026"), m_stack);
    m_loading = indicator(QString(), m_stack);
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_loadingLabelled);
    m_stack->addWidget(m_loading);

    m_failed = new QWidget(m_stack);
    auto* failed = new QVBoxLayout(m_failed);
    failed->setContentsMargins(20, 20, 20, 20);
    failed->setSpacing(8);
    failed->addStretch(1);
    failed->addWidget(StitchStyle::plainLabel(QStringLiteral("Couldn't load this stitch"),
                                              QStringLiteral("heading"), m_failed),
                      0, Qt::AlignHCenter);
    m_failureText = StitchStyle::plainLabel(QString(), QStringLiteral("secondary"), m_failed);
    m_failureText->setWordWrap(true);
    m_failureText->setAlignment(Qt::AlignCenter);
    failed->addWidget(m_failureText);
    auto* retry = new QPushButton(QStringLiteral("Retry"), m_failed);
    retry->setObjectName(QStringLiteral("link"));
    // The selection is read at the click, not when the button is built, so Retry loads whatever is
    // selected by then.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (const auto id = m_model.selectedStitchID())
            m_model.select(*id, m_services.api);
    });
    failed->addWidget(retry, 0, Qt::AlignHCenter);
    failed->addStretch(1);
    m_stack->addWidget(m_failed);

    connect(&m_model, &StitchesModel::selectionChanged, this, &StitchesDetailPane::refresh);
    // The flag must be set before refresh() reads it. The other signals do not set it, as they
    // bring no new stitch.
    connect(&m_model, &StitchesModel::loadedStitchChanged, this, [this] {
        m_stitchChanged = true;
        refresh();
    });
    connect(&m_model, &StitchesModel::loadingChanged, this, &StitchesDetailPane::refresh);
    connect(&m_model, &StitchesModel::errorChanged, this, &StitchesDetailPane::refresh);
    // The model may hold a selection made before these connections, so the first page is chosen
    // here.
    refresh();
}

// The order of the tests matters: a stitch that can be shown wins over a failure or a running
// load, so a reload does not replace it with an error or an indicator.
void StitchesDetailPane::refresh() {
    const core::Stitch* shown = m_model.shownStitch();
    if (m_detail && (!shown || shown->id != m_detail->stitch().id)) {
        // Another stitch starts a fresh view (values, flashes and title editing start afresh).
        m_stack->removeWidget(m_detail);
        m_detail->hide();
        // deleteLater() keeps the view alive until control is back in the event loop, so a signal
        // of its own that leads here does not destroy it in the middle of a call.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (!m_model.selectedStitchID()) {
        m_state = QStringLiteral("placeholder");
        m_stack->setCurrentWidget(m_placeholder);
    } else if (shown) {
        if (m_detail) {
            // Reading and clearing the flag together gives at most one setStitch() for a
            // loadedStitchChanged, however many refreshes follow.
            if (std::exchange(m_stitchChanged, false))
                m_detail->setStitch(*shown);
        } else {
            m_detail = new StitchDetail(m_services, m_model, *shown, m_stack);
            m_stack->addWidget(m_detail);
        }
        m_state = QStringLiteral("detail");
        m_stack->setCurrentWidget(m_detail);
    } else if (!m_model.isLoadingDetail() && m_model.detailFailure()) {
        m_failureText->setText(*m_model.detailFailure());
        m_state = QStringLiteral("failed");
        m_stack->setCurrentWidget(m_failed);
    } else if (m_model.isLoadingDetail() && !m_model.loadedStitch()) {
        m_state = QStringLiteral("loadingLabelled");
        m_stack->setCurrentWidget(m_loadingLabelled);
    } else {
        // Reached during a load while another stitch is still loaded, and also when the selected
        // one is neither shown, loading nor failed.
        m_state = QStringLiteral("loading");
        m_stack->setCurrentWidget(m_loading);
    }
}

} // namespace cadrel::app
