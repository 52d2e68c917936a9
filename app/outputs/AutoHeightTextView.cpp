#include "app/outputs/AutoHeightTextView.h"

#include "app/outputs/DrawnText.h"
#include "app/outputs/OutputActions.h"
#include "core/api/WorkerThread.h"
#include "theme/SoftBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QThread>

#include <cmath>

namespace cadrel::app {
namespace {

// Up to this many characters a text is measured whole at each width.
constexpr int kMeasuredWhole = 64 * 1024;
// How much of a bigger text is laid out to guess its height from: a few of its cut pieces.
constexpr int kSampled = 16 * 1024;
constexpr int kSettleCheckMs = 50;

QVariant noResource(int type) {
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

// A document built away from the view loads nothing either.
class ResourcelessDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl&) override { return noResource(type); }
};

// Holds a document's place while the view takes it in: the text box lays a new document out at
// once as far down as the view is tall, which for this view is all of it.
class NoLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

} // namespace

// A document built on a worker thread, handed to the window's thread. One the view never takes is
// deleted on the thread it belongs to.
struct AutoHeightTextView::BuiltDocument {
    QTextDocument* document = nullptr;
    ~BuiltDocument() {
        if (!document)
            return;
        if (document->thread() == QThread::currentThread())
            delete document;
        else
            document->deleteLater();
    }
};

// The views that draw what they show without its document: a screen reader that comes reads the
// document (through the text box's own accessible interface), so each builds it then.
class AutoHeightTextView::ScreenReaderWatch : public QAccessible::ActivationObserver {
public:
    static ScreenReaderWatch& instance() {
        static ScreenReaderWatch* const watch = [] {
            auto* made = new ScreenReaderWatch;
            QAccessible::installActivationObserver(made);
            return made;
        }();
        return *watch;
    }
    void accessibilityActiveChanged(bool active) override {
        m_active = active;
        if (!active)
            return;
        for (const AutoHeightTextView* view : std::exchange(drawn, {}))
            view->buildDrawn();
    }
    bool isActive() const { return m_active; }
    QSet<const AutoHeightTextView*> drawn;

private:
    bool m_active = QAccessible::isActive();
};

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
    textDocument()->setDocumentMargin(0);
    setSelectable(true);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        OutputActions::openInBrowser(url.toString(QUrl::FullyEncoded), this);
    });
    m_settle.setInterval(kSettleCheckMs);
    connect(&m_settle, &QTimer::timeout, this, &AutoHeightTextView::settleEstimate);
    watchDocument();
}

AutoHeightTextView::~AutoHeightTextView() {
    forgetDrawn();
}

void AutoHeightTextView::watchDocument() {
    disconnect(m_contentsWatch);
    disconnect(m_layoutWatch);
    disconnect(m_sizeWatch);
    QTextDocument* doc = textDocument();
    m_contentsWatch = connect(doc, &QTextDocument::contentsChanged, this, [this] {
        m_heights.clear();
        m_estimates.clear();
    });
    m_sizeWatch = connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                          &AutoHeightTextView::documentResized);
    m_layoutWatch = connect(doc, &QTextDocument::documentLayoutChanged, this, [this] {
        disconnect(m_sizeWatch);
        m_sizeWatch =
            connect(textDocument()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                    &AutoHeightTextView::documentResized);
    });
}

void AutoHeightTextView::setSelectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextBrowserInteraction : Qt::LinksAccessibleByMouse);
}

void AutoHeightTextView::showPlainText(const QString& text) {
    showContent([&](QTextDocument& document) { theme::SoftBreaks::setPlainText(&document, text); },
                Content::plainText);
}

void AutoHeightTextView::showHtml(const QString& html) {
    showContent([&](QTextDocument& document) { document.setHtml(html); });
}

void AutoHeightTextView::showContent(const std::function<void(QTextDocument&)>& fill, Content content) {
    // A document whose page is empty is not laid out, so the text is built once, in the view's own
    // document, and cut there. Given its width back the layout starts over from the top and goes
    // on a step at a time as for a new document, where a change given to a document being laid out
    // is laid out whole at once.
    forgetDrawn();
    dropBuilding();
    m_content = content;
    QTextDocument* doc = textDocument();
    const qreal width = doc->textWidth();
    doc->setPageSize(QSizeF(0, 0));
    fill(*doc);
    theme::SoftBreaks::cutLongParagraphs(doc);
    if (measuredByEstimate()) {
        setTextWidth(int(width));
        return;
    }
    // The text box hears of the new size once the view has taken it (as it is painted): told now,
    // while the view still has the old text's height, it would set its scroll bars for a view that
    // scrolls, and again as the view takes its height, each time queueing a new layout of its
    // parts.
    {
        const QSignalBlocker quiet(doc->documentLayout());
        doc->setTextWidth(int(width));
    }
    m_sizeUntold = true;
    viewport()->update();
    documentResized();
}

void AutoHeightTextView::showContentLater(std::function<void(QTextDocument&)> fill, qsizetype characters,
                                          bool keepShown) {
    // What stays shown meanwhile is a document's.
    if (keepShown)
        buildDrawn();
    forgetDrawn();
    dropBuilding();
    m_content = Content::rich;
    if (!keepShown)
        showContent([](QTextDocument& doc) { doc.clear(); });
    // What still shows is measured as it is; an empty view takes a guess.
    m_buildingCharacters = keepShown ? 0 : characters;
    m_heights.clear();
    m_estimates.clear();
    using Built = std::shared_ptr<BuiltDocument>;
    auto* watcher = new QFutureWatcher<Built>(this);
    m_building = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (m_building != watcher)
            return;
        m_building = nullptr;
        watcher->deleteLater();
        takeBuilt(*watcher->result());
    });
    QThread* home = thread();
    watcher->setFuture(core::onWorkerThread([fill = std::move(fill), font = font(), home] {
        auto built = std::make_shared<BuiltDocument>();
        auto* doc = new ResourcelessDocument;
        doc->setUndoRedoEnabled(false);
        doc->setDocumentMargin(0);
        doc->setDefaultFont(font);
        fill(*doc);
        theme::SoftBreaks::cutLongParagraphs(doc);
        doc->moveToThread(home);
        built->document = doc;
        return built;
    }));
    documentResized();
}

void AutoHeightTextView::showDrawn(const DrawnFactory& draw, std::function<void(QTextDocument&)> fill) {
    QTextDocument* doc = textDocument();
    std::shared_ptr<DrawnText> drawn;
    if (!ScreenReaderWatch::instance().isActive())
        drawn = draw(doc->defaultFont(), doc->defaultTextOption());
    if (!drawn) {
        showContent(fill);
        return;
    }
    forgetDrawn();
    dropBuilding();
    m_content = Content::rich;
    if (!doc->isEmpty()) {
        // What it held before is no part of this: emptied, it is neither read nor laid out again.
        const QSignalBlocker quiet(doc->documentLayout());
        doc->clear();
    }
    m_drawn = std::move(drawn);
    m_fillDrawn = std::move(fill);
    ScreenReaderWatch::instance().drawn.insert(this);
    m_heights.clear();
    m_estimates.clear();
    viewport()->update();
    documentResized();
}

void AutoHeightTextView::forgetDrawn() {
    if (!m_drawn)
        return;
    m_drawn.reset();
    m_fillDrawn = nullptr;
    ScreenReaderWatch::instance().drawn.remove(this);
}

void AutoHeightTextView::buildDrawn() const {
    if (!m_drawn)
        return;
    auto* self = const_cast<AutoHeightTextView*>(this);
    const std::function<void(QTextDocument&)> fill = std::move(self->m_fillDrawn);
    // Laid out once, at the width it is shown at.
    if (const int width = viewport()->width(); width > 0 && textDocument()->textWidth() != width) {
        const QSignalBlocker quiet(textDocument()->documentLayout());
        textDocument()->setTextWidth(width);
    }
    self->showContent(fill);
}

void AutoHeightTextView::prepareWidth(int width) {
    if (width > 0 && textDocument()->textWidth() != width) {
        clear();
        textDocument()->setTextWidth(width);
    }
}

QTextDocument* AutoHeightTextView::document() const {
    buildDrawn();
    return textDocument();
}

QString AutoHeightTextView::toPlainText() const {
    buildDrawn();
    return QTextBrowser::toPlainText();
}

QString AutoHeightTextView::toHtml() const {
    buildDrawn();
    return QTextBrowser::toHtml();
}

bool AutoHeightTextView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
    case QEvent::FontChange:
        buildDrawn();
        break;
    default:
        break;
    }
    return QTextBrowser::event(event);
}

bool AutoHeightTextView::viewportEvent(QEvent* event) {
    // The pointer over the text (a link shows its hand), a press (a selection, a link) and the
    // like are the text box's, on the document.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::ToolTip:
        buildDrawn();
        break;
    default:
        break;
    }
    return QTextBrowser::viewportEvent(event);
}

void AutoHeightTextView::dropBuilding() {
    // The worker finishes on its own; its document goes with the last holder of its result.
    delete std::exchange(m_building, nullptr);
    m_buildingCharacters = 0;
}

void AutoHeightTextView::takeBuilt(BuiltDocument& built) {
    QTextDocument* doc = std::exchange(built.document, nullptr);
    QTextDocument* old = textDocument();
    const qreal width = old->textWidth();
    // The view's first document belongs to its text control, which deletes it; a built one is ours.
    const bool oldIsOurs = old->parent() == this;
    m_buildingCharacters = 0;
    doc->setParent(this);
    doc->setDefaultTextOption(old->defaultTextOption());
    // Taken in without a layout (none is laid out on the way); the text box makes the real one
    // when the stand-in goes, and it lays out from the top a step at a time once it has a width.
    doc->setPageSize(QSizeF(0, 0));
    doc->setDocumentLayout(new NoLayout(doc));
    setDocument(doc);
    doc->setDocumentLayout(nullptr);
    watchDocument();
    if (oldIsOurs)
        old->deleteLater();
    m_heights.clear();
    m_estimates.clear();
    setTextWidth(int(width));
    documentResized();
}

// About as tall as the content being built will be: as many lines as its characters fill.
int AutoHeightTextView::buildingHeight(int width) const {
    const QFontMetrics metrics(font());
    const qint64 perLine = std::max<qint64>(1, width / std::max(1, metrics.averageCharWidth()));
    const qint64 lines = 1 + m_buildingCharacters / perLine;
    return int(std::min<qint64>(lines * metrics.lineSpacing() * 13 / 10, 1 << 24)) + 2;
}

QString AutoHeightTextView::text() const {
    buildDrawn();
    return theme::SoftBreaks::plainText(textDocument());
}

QMimeData* AutoHeightTextView::createMimeDataFromSelection() const {
    using theme::SoftBreaks;
    return SoftBreaks::mimeData(textCursor(), m_content == Content::plainText
                                                  ? SoftBreaks::LineSeparators::characters
                                                  : SoftBreaks::LineSeparators::breaks);
}

int AutoHeightTextView::heightForWidth(int width) const {
    if (m_drawn) {
        if (const qreal height = m_drawn->height(width); height >= 0)
            return int(std::ceil(height)) + 2;
        // Not drawn alike at this width: the document takes over.
        buildDrawn();
    }
    if (m_building && m_buildingCharacters > 0)
        return buildingHeight(width);
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    QTextDocument* doc = textDocument();
    const QScopedValueRollback measuring(m_measuring, true);
    // The text box hears of each size the document takes while it is measured, and may lay it out
    // again at once at its own viewport's width (it does when the view was resized while hidden and
    // has not placed its viewport since): the height read would be that width's, kept as the one
    // asked for. It is told nothing; painting gives the document the view's width again.
    const QSignalBlocker quiet(doc->documentLayout());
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
    const QSignalBlocker quiet(measuredByEstimate() ? textDocument()->documentLayout() : nullptr);
    textDocument()->setTextWidth(width);
}

bool AutoHeightTextView::measuredByEstimate() const {
    return textDocument()->characterCount() > kMeasuredWhole;
}

bool AutoHeightTextView::laidOutWhole() const {
    // The document lays its blocks out in order and forgets every line when its width changes.
    const QTextLayout* last = textDocument()->lastBlock().layout();
    return last && last->lineCount() > 0;
}

// The height of the start of the text at the document's width, in proportion to its length.
int AutoHeightTextView::estimatedHeight() const {
    QTextDocument* doc = textDocument();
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
    if (textDocument()->textWidth() != width || !laidOutWhole())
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
    return noResource(type);
}

void AutoHeightTextView::paintEvent(QPaintEvent* event) {
    if (m_drawn && m_drawn->height(viewport()->width()) < 0)
        buildDrawn();
    if (m_drawn) {
        QPainter painter(viewport());
        painter.setClipRect(event->rect());
        m_drawn->draw(painter, viewport()->width(), event->rect());
        return;
    }
    // Measuring at other widths leaves the text laid out at the last of them.
    const int width = viewport()->width();
    if (width > 0 && textDocument()->textWidth() != width)
        setTextWidth(width);
    tellSize();
    QTextBrowser::paintEvent(event);
    if (!m_paintMarks)
        return;
    QPainter painter(viewport());
    painter.setClipRect(event->rect());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    m_paintMarks(painter, *textDocument());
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

void AutoHeightTextView::tellSize() {
    // A big text (taken in since) tells of its size as its own layout goes on; asking for its size
    // here would lay it out whole.
    if (!std::exchange(m_sizeUntold, false) || measuredByEstimate())
        return;
    QAbstractTextDocumentLayout* layout = textDocument()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
}

void AutoHeightTextView::resizeEvent(QResizeEvent* event) {
    // The text box lays its document out as far down as it is tall, which for this view is the
    // whole text; a big one is laid out as it is painted, and on by the document's own steps.
    if (m_drawn || measuredByEstimate())
        QAbstractScrollArea::resizeEvent(event);
    else
        QTextBrowser::resizeEvent(event);
    documentResized();
}

void AutoHeightTextView::showEvent(QShowEvent* event) {
    // The text box places its scroll bars as it is shown, which lays its whole document out; this
    // view shows none, and a big text is laid out as it is painted and by the document's own steps.
    if (m_drawn || measuredByEstimate())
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
