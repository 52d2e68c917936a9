#include "app/outputs/AutoHeightTextView.h"

#include "app/outputs/OutputActions.h"
#include "theme/SoftBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace cadrel::app {
namespace {

// Up to this many characters a text is measured whole at each width.
constexpr int kMeasuredWhole = 64 * 1024;
// How much of a bigger text is laid out to guess its height from: a few of its cut pieces.
constexpr int kSampled = 16 * 1024;
constexpr int kSettleCheckMs = 50;

} // namespace

AutoHeightTextView::AutoHeightTextView(QWidget* parent) : QTextBrowser(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    followPalette();
    document()->setDocumentMargin(0);
    setSelectable(true);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        // Its links come from the markdown reader, which also makes mail addresses links.
        OutputActions::openInBrowser(url.toString(QUrl::FullyEncoded), core::OutputUrl::Opening::webOrMail);
    });
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        m_heights.clear();
        m_estimates.clear();
    });
    m_settle.setInterval(kSettleCheckMs);
    connect(&m_settle, &QTimer::timeout, this, &AutoHeightTextView::settleEstimate);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &AutoHeightTextView::documentResized);
}

void AutoHeightTextView::setSelectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextBrowserInteraction : Qt::LinksAccessibleByMouse);
}

void AutoHeightTextView::showPlainText(const QString& text) {
    showContent([&](QTextDocument& document) { document.setPlainText(text); });
}

void AutoHeightTextView::showHtml(const QString& html) {
    showContent([&](QTextDocument& document) { document.setHtml(html); });
}

void AutoHeightTextView::showContent(const std::function<void(QTextDocument&)>& fill) {
    // A document whose page is empty is not laid out, so the text is built once, in the view's own
    // document, and cut there. Given its width back the layout starts over from the top and goes
    // on a step at a time as for a new document, where a change given to a document being laid out
    // is laid out whole at once.
    QTextDocument* doc = document();
    const qreal width = doc->textWidth();
    doc->setPageSize(QSizeF(0, 0));
    fill(*doc);
    theme::SoftBreaks::cutLongParagraphs(doc);
    setTextWidth(int(width));
}

QString AutoHeightTextView::text() const {
    return theme::SoftBreaks::plainText(document());
}

QMimeData* AutoHeightTextView::createMimeDataFromSelection() const {
    return theme::SoftBreaks::mimeData(textCursor());
}

int AutoHeightTextView::heightForWidth(int width) const {
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    QTextDocument* doc = document();
    const QScopedValueRollback measuring(m_measuring, true);
    if (doc->textWidth() != width)
        setTextWidth(width);
    if (measuredByEstimate() && !laidOutWhole()) {
        if (const auto guessed = m_estimates.constFind(width); guessed != m_estimates.cend())
            return *guessed;
        const int height = estimatedHeight();
        if (m_estimates.size() >= 8)
            m_estimates.clear();
        m_estimates.insert(width, height);
        m_settle.start();
        return height;
    }
    const int height = int(std::ceil(doc->size().height())) + 2;
    if (m_heights.size() >= 8)
        m_heights.clear();
    m_heights.insert(width, height);
    m_estimates.remove(width);
    return height;
}

// Costs little for a big text: the document lays itself out again a step at a time. The text box
// is not told, as it would lay out as much as it is tall (all of this view) to place its scroll
// bars, which this view never shows.
void AutoHeightTextView::setTextWidth(int width) const {
    const QSignalBlocker quiet(measuredByEstimate() ? document()->documentLayout() : nullptr);
    document()->setTextWidth(width);
}

bool AutoHeightTextView::measuredByEstimate() const {
    return document()->characterCount() > kMeasuredWhole;
}

bool AutoHeightTextView::laidOutWhole() const {
    // The document lays its blocks out in order and forgets every line when its width changes.
    const QTextLayout* last = document()->lastBlock().layout();
    return last && last->lineCount() > 0;
}

// The height of the start of the text at the document's width, in proportion to its length.
int AutoHeightTextView::estimatedHeight() const {
    QTextDocument* doc = document();
    const QTextBlock sample = doc->findBlock(kSampled);
    // Lays the document out as far as that block only.
    const QRectF laidOut = doc->documentLayout()->blockBoundingRect(sample);
    const qreal characters = sample.position() + sample.length();
    const qreal height = laidOut.bottom() * doc->characterCount() / std::max<qreal>(1, characters);
    return int(std::ceil(height)) + 2;
}

// Once the layout at the view's width has reached the end, the measured height replaces the guess.
void AutoHeightTextView::settleEstimate() {
    const int width = viewport()->width();
    if (m_estimates.isEmpty() || !measuredByEstimate()) {
        m_settle.stop();
        return;
    }
    if (document()->textWidth() != width || !laidOutWhole())
        return;
    m_settle.stop();
    m_estimates.clear();
    documentResized();
}

QSize AutoHeightTextView::sizeHint() const {
    const int width = std::max(this->width(), 200);
    return QSize(width, heightForWidth(width));
}

QSize AutoHeightTextView::minimumSizeHint() const {
    return QSize(50, heightForWidth(std::max(width(), 50)));
}

QVariant AutoHeightTextView::loadResource(int type, const QUrl&) {
    // An empty but valid answer: with none, the document would read local files on its own.
    switch (type) {
    case QTextDocument::ImageResource:
        return QImage();
    case QTextDocument::StyleSheetResource:
        return QString();
    default:
        return QByteArray();
    }
}

void AutoHeightTextView::paintEvent(QPaintEvent* event) {
    // Measuring at other widths leaves the text laid out at the last of them.
    const int width = viewport()->width();
    if (width > 0 && document()->textWidth() != width)
        setTextWidth(width);
    QTextBrowser::paintEvent(event);
}

void AutoHeightTextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_heights.clear();
        m_estimates.clear();
    }
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_settingPalette)
        followPalette();
}

// The text shows on the surface under it. A horizontal rule is drawn in the palette's dark shade,
// which in a dark palette is darker than that surface: it takes a faint shade of the text instead,
// which reads in both appearances and follows a change of appearance.
void AutoHeightTextView::followPalette() {
    const QScopedValueRollback setting(m_settingPalette, true);
    QPalette shades = palette();
    shades.setColor(QPalette::Base, Qt::transparent);
    QColor rule = shades.color(QPalette::Text);
    rule.setAlphaF(0.3);
    shades.setColor(QPalette::Dark, rule);
    setPalette(shades);
}

void AutoHeightTextView::resizeEvent(QResizeEvent* event) {
    // The text box lays its document out as far down as it is tall, which for this view is the
    // whole text; a big one is laid out as it is painted, and on by the document's own steps.
    if (measuredByEstimate())
        QAbstractScrollArea::resizeEvent(event);
    else
        QTextBrowser::resizeEvent(event);
    documentResized();
}

void AutoHeightTextView::showEvent(QShowEvent* event) {
    // The text box places its scroll bars as it is shown, which lays its whole document out; this
    // view shows none, and a big text is laid out as it is painted and by the document's own steps.
    if (measuredByEstimate())
        QAbstractScrollArea::showEvent(event);
    else
        QTextBrowser::showEvent(event);
}

void AutoHeightTextView::documentResized() {
    if (m_measuring)
        return;
    const int height = heightForWidth(viewport()->width() > 0 ? viewport()->width() : width());
    if (height == m_lastHeight)
        return;
    m_lastHeight = height;
    updateGeometry();
}

} // namespace cadrel::app
