/*
 * Shows the list of stitches with its own loading, error and empty pages, and starts creating and
 * deleting them. Clicks and keys call the model, and the model's signals bring the result back
 * through rebuildRows(), showSelection(), refreshState() and showFailure(). The list is loaded
 * when the column is shown, and a load with rows already present keeps them on screen. The failure
 * row sits above the pages, so a refused write is reported without hiding the rows. The order of
 * the pages in m_content is fixed, since other methods use their indexes.
 */
#include "app/stitches/StitchesListPane.h"

#include "app/stitches/StitchDeleteConfirmModal.h"
#include "app/stitches/StitchIconTile.h"
#include "app/stitches/StitchListRow.h"
#include "app/stitches/StitchPromptPicker.h"
#include "app/stitches/StitchStyle.h"
#include "app/stitches/StitchTexts.h"
#include "app/stitches/StitchesModel.h"
#include "theme/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

// Puts content between two equal stretches on a page of its own. The layout makes the page the
// parent of content, whatever parent it was created with.
QWidget* centred(QWidget* content, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    // A fixed-width indicator is centred; text boxes take the column's width and wrap in it.
    layout->addWidget(content, 0,
                      content->maximumWidth() < QWIDGETSIZE_MAX ? Qt::AlignHCenter : Qt::Alignment());
    layout->addStretch(1);
    return page;
}

// The new-stitch buttons' symbol, white on the accent fill in either appearance.
QIcon whitePlus(int size, qreal devicePixelRatio) {
    return theme::SymbolImage::tinted(theme::SymbolImage::icon(QStringLiteral("plus")), size, Qt::white,
                                      devicePixelRatio);
}

// The fixed width also sets the maximum width, which is what centred() tests to align the bar.
QProgressBar* spinner(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(120);
    return bar;
}

} // namespace

StitchesListPane::StitchesListPane(const StitchesServices& services, StitchesModel& model, QWidget* parent)
    : QWidget(parent), m_services(services), m_model(model) {
    setObjectName(QStringLiteral("StitchesListPane"));
    setMinimumWidth(280);
    QVBoxLayout* layout = StitchStyle::styledBody(this, QStringLiteral("surface"));
    QWidget* body = layout->parentWidget();

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    header->setSpacing(8);
    QLabel* caption = StitchStyle::plainLabel(QStringLiteral("STITCHES"), QStringLiteral("caps"), body);
    header->addWidget(caption);
    header->addStretch(1);
    m_newButton = new QPushButton(body);
    m_newButton->setObjectName(QStringLiteral("newStitch"));
    m_newButton->setIcon(whitePlus(11, devicePixelRatioF()));
    m_newButton->setIconSize(QSize(11, 11));
    m_newButton->setToolTip(QStringLiteral("New stitch"));
    m_newButton->setFixedSize(22, 22);
    connect(m_newButton, &QPushButton::clicked, this, &StitchesListPane::openPicker);
    header->addWidget(m_newButton);
    layout->addLayout(header);
    layout->addWidget(StitchStyle::rule(body));

    m_failureRow = new QWidget(body);
    auto* failureLayout = new QHBoxLayout(m_failureRow);
    failureLayout->setContentsMargins(12, 6, 8, 6);
    failureLayout->setSpacing(6);
    m_failure = StitchStyle::plainLabel(QString(), QStringLiteral("failure"), m_failureRow);
    m_failure->setWordWrap(true);
    failureLayout->addWidget(m_failure, 1);
    auto* dismiss = new QPushButton(m_failureRow);
    dismiss->setObjectName(QStringLiteral("plain"));
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    dismiss->setIcon(theme::SymbolImage::icon(QStringLiteral("xmark")));
    dismiss->setIconSize(QSize(10, 10));
    dismiss->setFixedSize(20, 20);
    // Clears the failure in the model rather than hiding the row, so a later showFailure() does
    // not bring the same one back.
    connect(dismiss, &QPushButton::clicked, &m_model, &StitchesModel::clearWriteFailure);
    failureLayout->addWidget(dismiss, 0, Qt::AlignTop);
    m_failureRow->hide();
    layout->addWidget(m_failureRow);

    m_content = new QStackedWidget(body);
    m_loading = centred(spinner(body), m_content);
    auto* errorBox = new QWidget(body);
    auto* errorLayout = new QVBoxLayout(errorBox);
    errorLayout->setSpacing(8);
    m_errorText = StitchStyle::plainLabel(QString(), QStringLiteral("secondary"), errorBox);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(m_errorText);
    auto* retry = new QPushButton(QStringLiteral("Retry"), errorBox);
    retry->setObjectName(QStringLiteral("link"));
    connect(retry, &QPushButton::clicked, this, [this] { m_model.start(m_model.loadList(m_services.api)); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    m_error = centred(errorBox, m_content);

    auto* scroll = new QScrollArea(m_content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rowsPage = new QWidget(scroll);
    m_rows = new QVBoxLayout(m_rowsPage);
    m_rows->setContentsMargins(8, 6, 8, 6);
    m_rows->setSpacing(2);
    // The stretch stays last and pushes the rows to the top; rebuildRows() inserts rows in front
    // of it.
    m_rows->addStretch(1);
    scroll->setWidget(m_rowsPage);

    auto* emptyBox = new QWidget(body);
    auto* emptyLayout = new QVBoxLayout(emptyBox);
    emptyLayout->setContentsMargins(40, 40, 40, 40);
    emptyLayout->setSpacing(12);
    emptyLayout->addWidget(new StitchIconTile(56, 16, emptyBox), 0, Qt::AlignHCenter);
    QLabel* emptyTitle =
        StitchStyle::plainLabel(QStringLiteral("No stitches yet"), QStringLiteral("heading"), emptyBox);
    emptyLayout->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    QLabel* emptyText = StitchStyle::plainLabel(
        QStringLiteral("Chain prompts together with shared variables and a single copy."),
        QStringLiteral("secondary"), emptyBox);
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyText);
    auto* emptyNew = new QPushButton(QStringLiteral("New stitch"), emptyBox);
    emptyNew->setObjectName(QStringLiteral("primary"));
    emptyNew->setIcon(whitePlus(11, devicePixelRatioF()));
    emptyNew->setIconSize(QSize(11, 11));
    connect(emptyNew, &QPushButton::clicked, this, &StitchesListPane::openPicker);
    emptyLayout->addWidget(emptyNew, 0, Qt::AlignHCenter);
    m_empty = centred(emptyBox, m_content);

    // These four calls fix the indexes: 0 loading, 1 error, 2 rows, 3 empty. refreshState(),
    // stepFrom() and contentState() break if the order changes.
    m_content->addWidget(m_loading);
    m_content->addWidget(m_error);
    m_content->addWidget(scroll);
    m_content->addWidget(m_empty);
    layout->addWidget(m_content, 1);

    connect(&m_model, &StitchesModel::listChanged, this, &StitchesListPane::rebuildRows);
    connect(&m_model, &StitchesModel::selectionChanged, this, &StitchesListPane::showSelection);
    connect(&m_model, &StitchesModel::loadingChanged, this, &StitchesListPane::refreshState);
    connect(&m_model, &StitchesModel::errorChanged, this, &StitchesListPane::refreshState);
    connect(&m_model, &StitchesModel::writeFailureChanged, this, &StitchesListPane::showFailure);
    // Which stitch is shown decides where a failure is told, so a newly loaded one calls for the
    // same check as a new failure.
    connect(&m_model, &StitchesModel::loadedStitchChanged, this, &StitchesListPane::showFailure);
    rebuildRows();
}

void StitchesListPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the column is shown, not when the window comes back from being minimised.
    if (!event->spontaneous())
        m_model.start(m_model.loadList(m_services.api));
}

void StitchesListPane::rebuildRows() {
    // The focused row keeps the focus across a reload (a new list comes after every write).
    std::optional<qint64> focusedId;
    // Must come before the rows are hidden, because a hidden widget loses the focus.
    for (StitchListRow* old : std::as_const(m_rowWidgets))
        if (old->hasFocus())
            focusedId = old->stitchId();
    // Later: a row's own click can lead here.
    for (StitchListRow* old : std::as_const(m_rowWidgets)) {
        // Removed from the layout and hidden at once, as deletion waits for the event loop and the
        // old rows would otherwise be seen beside the new.
        m_rows->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_rowWidgets.clear();
    const std::optional<qint64> selected = m_model.selectedStitchID();
    int at = 0;
    for (const core::StitchSummary& stitch : m_model.stitches()) {
        auto* row = new StitchListRow(stitch, selected && *selected == stitch.id, m_rowsPage);
        const qint64 id = stitch.id;
        connect(row, &StitchListRow::selected, this, [this, id] { m_model.select(id, m_services.api); });
        connect(row, &StitchListRow::deleteRequested, this, [this, id] { confirmDelete(id); });
        connect(row, &StitchListRow::stepRequested, this, [this, row](int step) { stepFrom(row, step); });
        m_rows->insertWidget(at++, row);
        m_rowWidgets.append(row);
        // An unset focusedId equals no id, so the focus is left alone when no row had it or its
        // stitch is gone.
        if (focusedId == id)
            row->setFocus();
    }
    refreshState();
}

// Changes the highlight on the existing rows instead of rebuilding them. The failure is checked
// again because the selection can change which stitch is shown.
void StitchesListPane::showSelection() {
    const std::optional<qint64> selected = m_model.selectedStitchID();
    for (StitchListRow* row : std::as_const(m_rowWidgets))
        row->setActive(selected && *selected == row->stitchId());
    showFailure();
}

void StitchesListPane::showFailure() {
    // A refused change of the stitch the detail shows is said there; the list says the others (a
    // create, a delete started from a row).
    const auto& failure = m_model.writeFailure();
    const core::Stitch* shown = m_model.shownStitch();
    // With a failure for stitch 7, here is false while the detail shows 7 and true while it shows
    // 9 or nothing. A failure without a stitch id is told here in either case.
    const bool here = failure && !(failure->stitchId && shown && shown->id == *failure->stitchId);
    m_failure->setText(here ? failure->text : QString());
    m_failureRow->setVisible(here);
}

void StitchesListPane::stepFrom(StitchListRow* row, int step) {
    // There is no wrapping round: from the first of 5 rows, step -1 gives -1, and from the last,
    // step 1 gives 5; both return with nothing changed.
    const qsizetype at = m_rowWidgets.indexOf(row) + step;
    if (at < 0 || at >= m_rowWidgets.size())
        return;
    StitchListRow* next = m_rowWidgets.at(at);
    next->setFocus();
    if (auto* scroll = qobject_cast<QScrollArea*>(m_content->widget(2)))
        scroll->ensureWidgetVisible(next, 0, 6);
    // As in the library list: the arrow keys move the selection, and the detail follows.
    m_model.select(next->stitchId(), m_services.api);
}

// The loading and error pages appear only for an empty list; with rows present, a reload or its
// failure leaves them visible. The empty page is the remainder: no rows, no load running and no
// error.
void StitchesListPane::refreshState() {
    const bool empty = m_model.stitches().isEmpty();
    if (m_model.isLoadingList() && empty) {
        m_content->setCurrentWidget(m_loading);
    } else if (m_model.error() && empty) {
        m_errorText->setText(*m_model.error());
        m_content->setCurrentWidget(m_error);
    } else if (!empty) {
        m_content->setCurrentIndex(2);
    } else {
        m_content->setCurrentWidget(m_empty);
    }
}

QString StitchesListPane::contentState() const {
    switch (m_content->currentIndex()) {
    case 0:
        return QStringLiteral("loading");
    case 1:
        return QStringLiteral("error");
    case 2:
        return QStringLiteral("rows");
    default:
        return QStringLiteral("empty");
    }
}

// The picker's answer comes later, so the callback holds the model by QPointer and does nothing if
// it has been deleted or no prompt was chosen. It does not use the pane itself.
void StitchesListPane::openPicker() {
    QPointer<StitchesModel> model = &m_model;
    core::APIClient* api = &m_services.api;
    StitchPromptPicker::present(
        m_services.index, {}, QStringLiteral("New stitch"), &StitchTexts::createStitchLabel,
        [model, api](const QList<qint64>& ids) {
            // The coroutine takes its values as parameters because those are copied into its
            // frame. Captures would stay in the closure, a temporary that is gone at the end of
            // this statement while the coroutine may still be suspended.
            if (model && !ids.isEmpty())
                model->start([](StitchesModel* m, core::APIClient* a, QList<qint64> chosen) -> QCoro::Task<> {
                    co_await m->create(*a, chosen);
                }(model, api, ids));
        },
        this);
}

// Works with the id, not the row, since a reload may replace the rows while the question is open.
// The removal starts in the callback, and only if the model still exists.
void StitchesListPane::confirmDelete(qint64 id) {
    QPointer<StitchesModel> model = &m_model;
    core::APIClient* api = &m_services.api;
    StitchDeleteConfirmModal::present(
        [model, api, id] {
            if (model)
                model->start(model->remove(*api, id));
        },
        this);
}

} // namespace cadrel::app
