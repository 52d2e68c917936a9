#include "app/outputs/MarkdownBlockList.h"

#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/BandedScrollBarStyle.h"
#include "theme/TextStyles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace cadrel::app {
namespace {

using core::MarkdownBlockKind;

// Widgets of one family can be filled again for another block of that family; images cannot. A
// rule's widget is kept for rules only: every rule shows the same, so one is shown again as it is.
constexpr int kNoFamily = -1;
// Enough for what a view shows: a jump builds its blocks from the ones it leaves.
constexpr qsizetype kSparesPerFamily = 24;

int family(core::MarkdownBlockKind kind) {
    switch (kind) {
    case MarkdownBlockKind::codeBlock:
        return 1;
    case MarkdownBlockKind::horizontalRule:
        return 2;
    case MarkdownBlockKind::image:
        return kNoFamily;
    default:
        return 0;
    }
}

// Lines a text of `characters` takes at `perLine` characters a line, without splitting it.
qsizetype wrappedLines(qsizetype characters, qsizetype perLine) {
    return 1 + characters / std::max<qsizetype>(perLine, 1);
}

} // namespace

MarkdownBlockList::MarkdownBlockList(Builder builder, QWidget* parent)
    : QAbstractScrollArea(parent), m_builder(std::move(builder)), m_reachLater(new QTimer(this)) {
    m_reachLater->setSingleShot(true);
    m_reachLater->setInterval(kRestMs);
    connect(m_reachLater, &QTimer::timeout, this, [this] { place(Reach::full); });
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
    verticalScrollBar()->setSingleStep(20);
    BandedScrollBarStyle::apply(verticalScrollBar());
}

void MarkdownBlockList::setBlocks(const core::MarkdownBlocks& blocks, qsizetype keep) {
    keep = std::clamp<qsizetype>(keep, 0, std::min(blocks.size(), m_blocks.size()));
    while (!m_built.empty() && m_built.rbegin()->first >= keep)
        giveBack(m_built.rbegin()->first);
    m_blocks = blocks;
    QList<int> heights(m_blocks.size(), 0);
    m_heights.replace(keep, heights);
    if (m_width > 0)
        estimateAll(keep);
    place();
}

void MarkdownBlockList::rebuild() {
    clearBuilt();
    // Kept widgets show the old colours too: none is filled again, and none stays parked.
    for (const QList<QWidget*>& spares : std::as_const(m_spares))
        qDeleteAll(spares);
    m_spares.clear();
    place();
}

QList<QWidget*> MarkdownBlockList::builtWidgets() const {
    QList<QWidget*> widgets;
    for (const auto& [index, widget] : m_built)
        widgets.append(widget);
    return widgets;
}

qsizetype MarkdownBlockList::blockIndexOf(const QWidget* widget) const {
    for (const auto& [index, built] : m_built)
        if (built == widget)
            return index;
    return -1;
}

int MarkdownBlockList::columnWidth() const {
    return std::max(1, viewport()->width() - 2 * kMargin);
}

int MarkdownBlockList::estimate(const core::MarkdownBlocks& blocks, qsizetype index) const {
    // From the block's lines as written, which the shown parts follow closely: no part is read.
    static const QFontMetrics text(theme::TextStyles::systemFont(13));
    static const QFontMetrics code(theme::TextStyles::systemFont(12, QFont::Normal, true));
    const qsizetype perLine = std::max(1, m_width / std::max(1, text.averageCharWidth()));
    const int line = text.lineSpacing();
    const core::MarkdownSpan& span = blocks.spans().at(index);
    const QStringView lines = QStringView(blocks.source()).sliced(span.start, span.length);
    switch (span.kind) {
    case MarkdownBlockKind::heading:
        return int(wrappedLines(lines.size(), perLine / 2)) * line * 2;
    case MarkdownBlockKind::codeBlock:
        // The fence line is not shown.
        return 30 + 28 + int(std::max<qsizetype>(1, lines.count(QLatin1Char('\n')))) * code.lineSpacing();
    case MarkdownBlockKind::unorderedList:
    case MarkdownBlockKind::orderedList: {
        qsizetype wrapped = 0;
        for (QStringView item : lines.split(QLatin1Char('\n')))
            wrapped += wrappedLines(item.size(), perLine - 4);
        return int(std::min<qsizetype>(wrapped * (line + 4), 1 << 24));
    }
    case MarkdownBlockKind::table:
        // Every line but the separator is a row.
        return int(std::min<qsizetype>(lines.count(QLatin1Char('\n')) * (line + 12), 1 << 24));
    case MarkdownBlockKind::image:
        return 240;
    case MarkdownBlockKind::horizontalRule:
        return 12;
    case MarkdownBlockKind::paragraph:
    case MarkdownBlockKind::blockquote:
        break;
    }
    return int(std::min<qsizetype>(wrappedLines(lines.size(), perLine) * line, 1 << 24));
}

void MarkdownBlockList::estimateAll(qsizetype from) {
    for (qsizetype i = from; i < m_blocks.size(); ++i)
        if (!m_heights.isMeasured(i))
            m_heights.setEstimate(i, estimate(m_blocks, i));
}

void MarkdownBlockList::build(qsizetype index) {
    const core::MarkdownBlock block = m_blocks.at(index);
    QWidget* spare = nullptr;
    const int kind = family(block.kind());
    if (kind != kNoFamily) {
        QList<QWidget*>& spares = m_spares[kind];
        if (!spares.isEmpty())
            spare = spares.takeLast();
    }
    QWidget* widget = m_builder(block, spare, viewport(), m_width);
    if (spare && spare != widget)
        delete spare;
    widget->setProperty("cadrelBlockFamily", kind);
    m_built.emplace(index, widget);
}

void MarkdownBlockList::measure(qsizetype index, QWidget* widget) {
    // A long block being built on a worker thread keeps the height it had (measured before its
    // colours changed, or estimated): the text it will show is not there to measure yet.
    if (const auto* text = qobject_cast<const AutoHeightTextView*>(widget); text && text->isBuilding())
        return;
    const int height =
        widget->hasHeightForWidth() ? widget->heightForWidth(m_width) : widget->sizeHint().height();
    m_heights.setMeasured(index, std::max(height, widget->minimumHeight()));
}

void MarkdownBlockList::giveBack(qsizetype index) {
    const auto found = m_built.find(index);
    if (found == m_built.end())
        return;
    QWidget* widget = found->second;
    m_built.erase(found);
    const int kind = widget->property("cadrelBlockFamily").toInt();
    if (kind != kNoFamily && m_spares[kind].size() < kSparesPerFamily) {
        // Parked above the view rather than hidden: showing a widget again costs more than moving it.
        widget->move(widget->x(), -widget->height() - 1);
        m_spares[kind].append(widget);
    } else {
        delete widget;
    }
}

void MarkdownBlockList::clearBuilt() {
    for (const auto& [index, widget] : m_built)
        delete widget;
    m_built.clear();
}

int MarkdownBlockList::keepAnchor(const Place& anchor) const {
    return kMargin + m_heights.top(anchor.anchor) - anchor.anchorOffset;
}

void MarkdownBlockList::place() {
    place(Reach::viewOnly);
    // The blocks just outside the view come once it rests: while a scroll bar is dragged, each step
    // jumps past what the last one would have built around it.
    m_reachLater->start();
}

void MarkdownBlockList::place(Reach wanted) {
    if (m_placing)
        return;
    m_placing = true;
    const int width = columnWidth();
    if (width != m_width) {
        m_width = width;
        m_heights.forgetMeasurements();
        estimateAll(0);
    }
    QScrollBar* bar = verticalScrollBar();
    const int viewHeight = viewport()->height();
    // Before the view has its size, build as much as a usual first screen shows.
    const int shownHeight = isVisible() ? viewHeight : std::max(viewHeight, kReach);
    const int fullReach = std::max(viewHeight, kReach);
    const int reach = wanted == Reach::full ? fullReach : 0;
    int value = bar->value();
    if (m_blocks.isEmpty()) {
        clearBuilt();
        bar->setRange(0, 0);
        m_placing = false;
        return;
    }
    // The block at the top of the view keeps its place on screen while heights change.
    Place anchor{m_heights.indexAt(value - kMargin), 0};
    anchor.anchorOffset = kMargin + m_heights.top(anchor.anchor) - value;

    // Widgets well outside the reach are given back first, so the blocks built next can take them.
    giveBackOutside(value - 2 * fullReach, value + viewHeight + 2 * fullReach);

    // Downward from the anchor through the view and the reach below it...
    for (qsizetype i = anchor.anchor; i < m_blocks.size(); ++i) {
        if (kMargin + m_heights.top(i) >= value + shownHeight + reach)
            break;
        if (!m_built.contains(i))
            build(i);
        measure(i, m_built.at(i));
    }
    // ...then upward through the reach above it.
    for (qsizetype i = anchor.anchor - 1; i >= 0 && reach > 0; --i) {
        value = keepAnchor(anchor);
        if (kMargin + m_heights.bottom(i) <= value - reach)
            break;
        if (!m_built.contains(i))
            build(i);
        measure(i, m_built.at(i));
    }
    value = keepAnchor(anchor);

    bar->setPageStep(std::max(1, viewHeight));
    bar->setRange(0, std::max(0, m_heights.total() + 2 * kMargin - viewHeight));
    bar->setValue(value);
    value = bar->value();
    for (const auto& [index, widget] : m_built) {
        widget->setGeometry(kMargin, kMargin + m_heights.top(index) - value, m_width,
                            m_heights.height(index));
        if (widget->isHidden())
            widget->show();
    }
    m_placing = false;
}

void MarkdownBlockList::giveBackOutside(int from, int until) {
    QList<qsizetype> far;
    for (const auto& [index, widget] : m_built)
        if (kMargin + m_heights.bottom(index) < from || kMargin + m_heights.top(index) > until)
            far.append(index);
    for (qsizetype index : far)
        giveBack(index);
}

void MarkdownBlockList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    place();
}

void MarkdownBlockList::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    place();
}

void MarkdownBlockList::scrollContentsBy(int, int) {
    place();
}

bool MarkdownBlockList::eventFilter(QObject* watched, QEvent* event) {
    // A built block asks for another height (an image arrived, its text was laid out again).
    if (watched == viewport() && event->type() == QEvent::LayoutRequest && !m_placeQueued) {
        m_placeQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_placeQueued = false;
            place();
        });
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace cadrel::app
