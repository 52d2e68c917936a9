/*
 * Builds one widget out of a header, a status page and a list page, and repaints parts of it
 * whenever the model signals a change. Showing the view, the Refresh button and a changed version
 * count start a load on the model; the results come back through listChanged, marksChanged and
 * previewChanged, which drive the timeline, the preview and the banner. The list page shows as
 * soon as the model holds versions, the status page otherwise. The scroll position follows the
 * selection, and the pane direction follows the width.
 */
#include "app/versions/VersionHistoryView.h"

#include "app/versions/FilledButton.h"
#include "app/versions/VersionHistoryModel.h"
#include "app/versions/VersionKeyFilter.h"
#include "app/versions/VersionPreviewPane.h"
#include "app/versions/VersionRowCard.h"
#include "app/versions/VersionStatusLine.h"
#include "app/versions/VersionStyle.h"
#include "app/versions/VersionTimeline.h"
#include "theme/TextStyles.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace cadrel::app {

using theme::TextStyles::systemFont;

// The model is declared before the key filter in the class, so it exists by the time the filter
// takes a reference to it.
VersionHistoryView::VersionHistoryView(const VersionsServices& services, qint64 promptId, QWidget* parent)
    : QWidget(parent), m_model(new VersionHistoryModel(services, promptId, this)),
      m_keyFilter(new VersionKeyFilter(*m_model, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(buildHeader());
    // The stack has no parent yet; addLayout below attaches it and makes both pages children of
    // this view.
    m_content = new QStackedLayout;
    m_content->addWidget(buildStatusPage());
    m_content->addWidget(buildListPage(services));
    layout->addLayout(m_content, 1);

    // Connected only after the pages are built, because m_preview is itself a receiver and the
    // refresh methods use the widgets made there.
    connect(m_model, &VersionHistoryModel::listChanged, this, &VersionHistoryView::refreshList);
    connect(m_model, &VersionHistoryModel::marksChanged, this, &VersionHistoryView::refreshMarks);
    connect(m_model, &VersionHistoryModel::previewChanged, m_preview, &VersionPreviewPane::refresh);
    // A hidden list is loaded again when it is next shown.
    connect(m_model, &VersionHistoryModel::versionCountChanged, this, [this] {
        if (isVisible())
            m_model->load();
    });
    // The first pass puts up the page and the colors for the model's starting state, before any
    // signal has come.
    refreshList();
    refreshColors();
}

VersionHistoryView::~VersionHistoryView() {
    // Hide events no longer reach this class's hideEvent once its destructor has run, so the
    // filter is taken off here.
    m_keyFilter->remove();
}

QWidget* VersionHistoryView::buildHeader() {
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    QFont headingFont = systemFont(11, QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    m_heading = VersionStyle::plainLabel(tr("VERSION HISTORY"), headingFont);
    layout->addWidget(m_heading);
    layout->addStretch(1);
    m_refresh = new FilledButton(tr("Refresh"));
    m_refresh->setSymbol(QStringLiteral("arrow.clockwise"));
    m_refresh->setFont(systemFont(11, QFont::Medium));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_refresh, &FilledButton::clicked, this, [this] { m_model->load(); });
    layout->addWidget(m_refresh);
    return header;
}

QWidget* VersionHistoryView::buildStatusPage() {
    m_statusPage = new QWidget;
    auto* outer = new QVBoxLayout(m_statusPage);
    outer->setContentsMargins(0, 0, 0, 0);
    m_status = new VersionStatusLine;
    m_status->setMinimumHeight(120);
    outer->addWidget(m_status);
    outer->addStretch(1);
    return m_statusPage;
}

QWidget* VersionHistoryView::buildListPage(const VersionsServices& services) {
    m_listPage = new QWidget;
    auto* page = new QVBoxLayout(m_listPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    // A failed restore leaves the list as it was, so without this the row's label going back to
    // "Restore" would be all the user sees of it. A list loaded while the library cannot store the
    // prompt's copy says so here too.
    m_restoreFailure = VersionStyle::plainLabel(QString(), systemFont(12));
    // The style sheet in refreshColors selects the label by this name, so the two must stay the
    // same.
    m_restoreFailure->setObjectName(QStringLiteral("restoreFailure"));
    m_restoreFailure->setWordWrap(true);
    m_restoreFailure->hide();
    page->addWidget(m_restoreFailure);
    m_panes = new QBoxLayout(QBoxLayout::LeftToRight);
    page->addLayout(m_panes, 1);
    auto* layout = m_panes;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_timeline = new VersionTimeline(*m_model);
    m_listScroll = new QScrollArea;
    m_listScroll->setWidget(m_timeline);
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the widget's background fill on.
    m_timeline->setAutoFillBackground(false);
    m_listScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_listScroll, 2);
    m_preview = new VersionPreviewPane(*m_model, services.clipboard);
    // Aligned to the top, so the preview is not stretched to the height of the list.
    layout->addWidget(m_preview, 5, Qt::AlignTop);
    arrangePanes();
    return m_listPage;
}

// Side by side where there is room (the list at most 360 wide), else the list above the preview,
// so the history also fits a narrow detail column.
void VersionHistoryView::arrangePanes() {
    // A width of exactly 680 is still side by side. There the 2:5 stretch alone would give the
    // list about 191 of the 668 pixels left after spacing, so the minimum of 240 decides. Each
    // limit is set in both cases, as one left from the other arrangement would go on applying.
    const bool sideBySide = width() >= sideBySideWidth;
    m_panes->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_listScroll->setMinimumWidth(sideBySide ? 240 : 0);
    m_listScroll->setMaximumWidth(sideBySide ? 360 : QWIDGETSIZE_MAX);
    m_listScroll->setMinimumHeight(sideBySide ? 0 : 220);
    m_listScroll->setMaximumHeight(sideBySide ? QWIDGETSIZE_MAX : 280);
    // Under the list the preview takes the column's width, however narrow.
    m_preview->setMinimumWidth(sideBySide ? 320 : 0);
}

void VersionHistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangePanes();
}

void VersionHistoryView::refreshList() {
    // The banner sits on the list page, so it is seen only while there are versions.
    const std::optional<VersionHistoryModel::RestoreFailure>& failure = m_model->restoreFailure();
    m_restoreFailure->setText(failure ? failure->text : QString());
    m_restoreFailure->setToolTip(failure ? failure->detail : QString());
    m_restoreFailure->setVisible(failure.has_value());
    const bool hasVersions = !m_model->versions().isEmpty();
    // Versions take precedence over loading and error, so a reload does not swap a filled list for
    // the status line. The timeline is rebuilt before scrolling, which looks up the selected card
    // in it.
    if (hasVersions) {
        m_content->setCurrentWidget(m_listPage);
        m_timeline->rebuild();
        scrollToSelection();
        return;
    }
    m_content->setCurrentWidget(m_statusPage);
    if (m_model->isLoading())
        m_status->setStatus(QStringLiteral("Loading versions…"), true);
    else if (m_model->error())
        m_status->setStatus(*m_model->error(), false);
    else
        m_status->setStatus(QStringLiteral("No versions yet. Save edits to build history."), false);
}

void VersionHistoryView::refreshMarks() {
    m_timeline->refreshMarks();
    m_preview->refresh();
    scrollToSelection();
}

void VersionHistoryView::scrollToSelection() {
    const std::optional<qint64> selected = m_model->selectedVersionID();
    // A selection already handled is left alone, so a refresh of the list does not pull back a
    // user who has scrolled away.
    if (!selected || selected == m_shownSelection)
        return;
    m_shownSelection = selected;
    VersionRowCard* card = m_timeline->card(*selected);
    if (!card)
        return;
    QScrollBar* bar = m_listScroll->verticalScrollBar();
    const int viewport = m_listScroll->viewport()->height();
    // Moves just far enough to show the whole card. With the bar at 100 and a viewport of 300, a
    // card at 380 that is 60 high ends at 440, past 400, so the target is 140; a card at 40 gives
    // 40.
    int target = bar->value();
    if (card->y() < target)
        target = card->y();
    else if (card->y() + card->height() > target + viewport)
        target = card->y() + card->height() - viewport;
    if (target == bar->value())
        return;
    // With no start value set, the animation begins at the bar's current value; it deletes itself
    // when it stops.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void VersionHistoryView::refreshColors() {
    VersionStyle::setTextColor(m_heading, VersionStyle::secondary(this));
    m_refresh->setStyle({VersionStyle::gray(0.06), VersionStyle::secondary(this), {}, 0, 6});
    // Writes a color in style sheet form, with alpha from 0 to 255 as QColor returns it.
    const auto rgba = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    m_restoreFailure->setStyleSheet(
        QStringLiteral("#restoreFailure{background:%1;border:1px solid %2;border-radius:8px;padding:8px 10px;"
                       "color:%3;}")
            .arg(rgba(VersionStyle::red(this, 0.12)), rgba(VersionStyle::red(this, 0.45)),
                 rgba(palette().color(QPalette::WindowText))));
}

void VersionHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_keyFilter->install();
    // Spontaneous events come from the window system, as when a minimized window is restored, and
    // do not reload. The filter is installed either way, so install can run again without a remove
    // in between.
    if (!event->spontaneous())
        m_model->load();
}

void VersionHistoryView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_keyFilter->remove();
}

void VersionHistoryView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The colors are copied into styles and a style sheet, so they have to be worked out again for
    // a new palette.
    if (event->type() == QEvent::PaletteChange)
        refreshColors();
}

} // namespace cadrel::app
