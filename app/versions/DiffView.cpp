/*
 * Builds the diff widget and wires its parts: the computation turns the texts into rows, the
 * canvas draws them inside the scroll area, and the copy button takes its text from the
 * computation's rows, not from the canvas. New texts go only to the computation, whose signals
 * then clear or fill the canvas. The split or unified mode is kept in the canvas alone; the header
 * and the scroll position are adjusted to it here.
 */
#include "app/versions/DiffView.h"

#include "app/versions/DiffRowsCanvas.h"
#include "app/versions/DiffRowsComputation.h"
#include "app/versions/VersionStyle.h"
#include "core/diff/DiffEngine.h"
#include "theme/AppColors.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace cadrel::app {

namespace {

// The rows' scrolling area: a subtle fill clipped to a rounded rectangle.
class RoundedScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // Fills the viewport before the base class paints. The painter is ended first, so that two
    // painters are never active on the viewport at once.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        VersionStyle::paintRoundedBox(painter, viewport()->rect(), 6,
                                      VersionStyle::withAlpha(theme::AppColors::subtleFill(palette()), 0.4));
        painter.end();
        QScrollArea::paintEvent(event);
    }
};

// Plain text keeps a label containing markup from being rendered as rich text. The ignored width
// lets a long label be cut short instead of widening the whole view.
QLabel* headerLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::TextStyles::systemFont(11, QFont::DemiBold));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

DiffView::DiffView(QClipboard& clipboard, const QString& original, const QString& modified,
                   const QString& leftLabel, const QString& rightLabel, QWidget* parent)
    : QWidget(parent), m_clipboard(clipboard), m_computation(new DiffRowsComputation(this)),
      m_header(new QHBoxLayout), m_leftLabel(headerLabel(leftLabel)), m_rightLabel(headerLabel(rightLabel)),
      m_scroll(new RoundedScrollArea), m_canvas(new DiffRowsCanvas),
      m_copyButton(new QPushButton(tr("Copy diff"))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_header->setContentsMargins(8, 0, 8, 0);
    m_header->setSpacing(12);
    m_header->addWidget(m_leftLabel, 1);
    m_header->addWidget(m_rightLabel, 1);
    // This stretch is item 2 of the header, after the two labels; showLabels() addresses it by
    // that index.
    m_header->addStretch(0);
    layout->addLayout(m_header);

    // The scroll area takes ownership of the canvas and, being resizable, keeps it as wide as the
    // viewport, so lines wrap and no horizontal bar is needed.
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the canvas fills its background, or the rounded box painted beneath
    // would be hidden.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_canvas->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_copyButton->setFont(theme::TextStyles::systemFont(11));
    footer->addWidget(m_copyButton);
    layout->addLayout(footer);

    for (QLabel* label : {m_leftLabel, m_rightLabel})
        theme::ThemeBinding::bindColor(this, label, QPalette::WindowText,
                                       &theme::SystemColors::secondaryLabel);
    connect(m_copyButton, &QPushButton::clicked, this, &DiffView::copyDiff);
    connect(m_computation, &DiffRowsComputation::rowsChanged, this, [this] {
        m_canvas->setRows(m_computation->rows());
        updateGeometry();
    });
    // Rows measured above the view keep the rows in view in place: the canvas takes its new height at
    // once (so the scroll bar's range has room) and the view scrolls by the same amount.
    connect(m_canvas, &DiffRowsCanvas::rowsAboveMoved, this, [this](int dy) {
        m_canvas->resize(m_canvas->width(), m_canvas->heightForWidth(m_canvas->width()));
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() + dy);
    });
    connect(m_canvas, &DiffRowsCanvas::copyRequested, this,
            [this](const QString& text) { m_clipboard.setText(text); });
    // The previous pair's rows must not stand under the new pair's labels while it is compared.
    connect(m_computation, &DiffRowsComputation::computingChanged, this, [this](bool computing) {
        m_copyButton->setEnabled(!computing);
        if (computing)
            m_canvas->setRows({});
    });
    showLabels();
    // Comes last: a small pair is compared inside this call and emits rowsChanged() before it
    // returns, so the connections above must already be in place.
    m_computation->setTexts(original, modified);
}

QSize DiffView::sizeHint() const {
    // The two gaps of 6 are the layout's spacing between header, rows and footer. With a label of
    // 14, a button of 24 and rows of 300, the hint is 300 + 14 + 24 + 12 = 350, before clamping.
    const int chrome = m_leftLabel->sizeHint().height() + m_copyButton->sizeHint().height() + 2 * 6;
    // Before the first layout the viewport may be very narrow, which would wrap the lines into a
    // far too tall estimate; 200 is the least width assumed.
    const int rows = m_canvas->heightForWidth(std::max(m_scroll->viewport()->width(), 200));
    return {QWidget::sizeHint().width(), std::clamp(rows + chrome, minimumHeight(), maximumHeight())};
}

void DiffView::setTexts(const QString& original, const QString& modified) {
    m_computation->setTexts(original, modified);
}

void DiffView::setLabels(const QString& leftLabel, const QString& rightLabel) {
    m_leftLabel->setText(leftLabel);
    m_rightLabel->setText(rightLabel);
}

void DiffView::setUnified(bool unified) {
    if (unified == m_canvas->isUnified())
        return;
    m_canvas->setUnified(unified);
    // Lines sit at different heights in the other mode, so the old scroll position would point at
    // unrelated rows.
    m_scroll->verticalScrollBar()->setValue(0);
    showLabels();
    updateGeometry();
}

bool DiffView::isUnified() const {
    return m_canvas->isUnified();
}

// Split, each heading stands over its column; unified, the two stand together at the start, old
// then new, as the one column reads.
void DiffView::showLabels() {
    const bool unified = m_canvas->isUnified();
    for (QLabel* label : {m_leftLabel, m_rightLabel}) {
        label->setSizePolicy(unified ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Unified, the labels keep their natural width and the trailing stretch takes the rest;
        // split, the labels share the width equally and the stretch gets none.
        m_header->setStretchFactor(label, unified ? 0 : 1);
    }
    m_header->setStretch(2, unified ? 1 : 0);
}

// Copies the whole diff in plain-text form, whatever is selected in the canvas. During a
// comparison it does nothing, since the computation still holds the previous pair's rows; the
// disabled button does not cover direct calls.
void DiffView::copyDiff() {
    if (m_computation->isComputing())
        return;
    m_clipboard.setText(core::DiffEngine::plainText(m_computation->rows()));
}

} // namespace cadrel::app
