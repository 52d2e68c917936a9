#include "app/outputs/MarkdownOutputView.h"

#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/CodeBlockView.h"
#include "app/outputs/DrawnText.h"
#include "app/outputs/MarkdownBlockList.h"
#include "app/outputs/MarkdownDocument.h"
#include "app/outputs/MarkdownHtml.h"
#include "app/outputs/MarkdownImageBlock.h"
#include "app/outputs/OutputCard.h"
#include "app/outputs/OutputCardPainter.h"
#include "core/api/WorkerThread.h"
#include "core/output/MarkdownParser.h"
#include "theme/LongTextEdit.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace cadrel::app {
namespace {

qsizetype weight(const core::MarkdownBlock& block) {
    return block.lines().size() + 80;
}

} // namespace

MarkdownOutputView::MarkdownOutputView(RemoteImageLoader& loader, Scrolling scrolling, QWidget* parent)
    : QWidget(parent), m_loader(loader), m_reparse(new QTimer(this)), m_more(new QTimer(this)),
      m_renderedButton(new QPushButton(QStringLiteral("Rendered"), this)),
      m_sourceButton(new QPushButton(QStringLiteral("Source"), this)), m_frame(new OutputCard(8, this)),
      m_source(nullptr) {
    m_reparse->setSingleShot(true);
    connect(m_reparse, &QTimer::timeout, this, &MarkdownOutputView::parseNow);
    m_more->setSingleShot(true);
    m_more->setInterval(0);
    connect(m_more, &QTimer::timeout, this, &MarkdownOutputView::drawMore);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(4);
    tabs->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {m_renderedButton, m_sourceButton}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        tabs->addWidget(button);
    }
    tabs->addStretch();
    connect(m_renderedButton, &QPushButton::clicked, this, [this] { setTab(Tab::rendered); });
    connect(m_sourceButton, &QPushButton::clicked, this, [this] { setTab(Tab::source); });

    const QFont sourceFont = theme::TextStyles::systemFont(12, QFont::Normal, true);
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    if (scrolling == Scrolling::own) {
        m_list =
            new MarkdownBlockList([this](const core::MarkdownBlock& block, QWidget* spare, QWidget* parent,
                                         int width) { return blockWidget(block, spare, parent, width); },
                                  m_frame);
        m_rendered = m_list->viewport();
        frameLayout->addWidget(m_list);
        // A plain text editor lays out only what it shows, and this one cuts long lines for
        // display, so a long source opens at once.
        auto* source = new theme::LongTextEdit(m_frame);
        source->setReadOnly(true);
        source->setFrameShape(QFrame::NoFrame);
        source->setFont(sourceFont);
        source->document()->setDocumentMargin(14);
        QPalette transparent = source->palette();
        transparent.setColor(QPalette::Base, Qt::transparent);
        source->setPalette(transparent);
        source->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        frameLayout->addWidget(source);
        m_source = source;
    } else {
        m_rendered = new QWidget;
        m_renderedLayout = new QVBoxLayout(m_rendered);
        m_renderedLayout->setContentsMargins(0, 0, 0, 0);
        m_renderedLayout->setSpacing(10);
        auto* inner = new QWidget(m_frame);
        auto* innerLayout = new QVBoxLayout(inner);
        innerLayout->setContentsMargins(14, 14, 14, 14);
        innerLayout->addWidget(m_rendered);
        auto* source = new AutoHeightTextView(inner);
        source->setFont(sourceFont);
        source->setLineWrapMode(QTextEdit::WidgetWidth);
        innerLayout->addWidget(source);
        frameLayout->addWidget(inner);
        m_source = source;
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(tabs);
    column->addWidget(m_frame, 1);
    showTab();
}

QPushButton* MarkdownOutputView::tabButton(Tab tab) const {
    return tab == Tab::rendered ? m_renderedButton : m_sourceButton;
}

void MarkdownOutputView::setText(const QString& text) {
    if (text == m_text && m_parseCount > 0)
        return;
    m_text = text;
    // A parse under way for another text never shows.
    if (m_parsing && !m_text.startsWith(m_parsingText))
        dropParsing();
    if (m_reparse->isActive())
        return;
    if (!m_sinceParse.isValid() || m_sinceParse.elapsed() >= kReparseIntervalMs)
        parseNow();
    else
        m_reparse->start(int(kReparseIntervalMs - m_sinceParse.elapsed()));
}

bool MarkdownOutputView::isParsing() const {
    return m_parsing || m_reparse->isActive();
}

QString MarkdownOutputView::sourceText() const {
    if (auto* plain = qobject_cast<theme::LongTextEdit*>(m_source))
        return plain->text();
    return static_cast<AutoHeightTextView*>(m_source)->text();
}

void MarkdownOutputView::setTab(Tab tab) {
    if (tab == m_tab)
        return;
    m_tab = tab;
    showTab();
}

void MarkdownOutputView::parseNow() {
    m_sinceParse.start();
    if (m_parsing && m_text == m_parsingText)
        return;
    if (m_text == m_parsedText && m_parseCount > 0) {
        dropParsing();
        return;
    }
    if (m_text.size() >= kOffThreadCharacters) {
        parseOnWorker();
        return;
    }
    dropParsing();
    takeParsed(m_text, core::MarkdownParser::parseBlocks(m_text));
}

void MarkdownOutputView::parseOnWorker() {
    // A stream shows the parse under way first; the latest text is parsed once it answers.
    if (m_parsing && m_text.startsWith(m_parsingText))
        return;
    dropParsing();
    if (!m_text.startsWith(m_parsedText)) {
        // Another text: what showed is not part of it.
        m_parsedText.clear();
        m_blocks = {};
        m_renderedStale = true;
        m_sourceStale = true;
        showTab();
    }
    using Blocks = core::MarkdownBlocks;
    auto* watcher = new QFutureWatcher<Blocks>(this);
    m_parsing = watcher;
    m_parsingText = m_text;
    const QString text = m_text;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, text] {
        if (m_parsing != watcher)
            return;
        m_parsing = nullptr;
        m_parsingText.clear();
        watcher->deleteLater();
        takeParsed(text, watcher->result());
        if (m_text != m_parsedText && !m_reparse->isActive())
            m_reparse->start(int(std::max<qint64>(0, kReparseIntervalMs - m_sinceParse.elapsed())));
    });
    watcher->setFuture(core::onWorkerThread([text] { return core::MarkdownParser::parseBlocks(text); }));
}

void MarkdownOutputView::dropParsing() {
    // The worker finishes on its own; its blocks go with the watcher.
    delete std::exchange(m_parsing, nullptr);
    m_parsingText.clear();
}

void MarkdownOutputView::takeParsed(const QString& text, const core::MarkdownBlocks& blocks) {
    m_parsedText = text;
    m_blocks = blocks;
    ++m_parseCount;
    m_renderedStale = true;
    m_sourceStale = true;
    showTab();
}

void MarkdownOutputView::showTab() {
    styleTabButtons();
    const bool rendered = m_tab == Tab::rendered;
    if (rendered && m_renderedStale)
        updateRendered();
    if (!rendered && m_sourceStale) {
        m_sourceStale = false;
        if (auto* plain = qobject_cast<theme::LongTextEdit*>(m_source))
            plain->setText(m_text);
        else
            static_cast<AutoHeightTextView*>(m_source)->showPlainText(m_text);
    }
    if (m_list)
        m_list->setVisible(rendered);
    else
        m_rendered->setVisible(rendered);
    m_source->setVisible(!rendered);
}

qsizetype MarkdownOutputView::drawnBlockCount() const {
    return m_list ? m_list->builtCount() : m_drawn.size();
}

void MarkdownOutputView::updateRendered() {
    m_renderedStale = false;
    // Keep the widgets of the leading blocks that did not change (a streamed text only grows).
    qsizetype keep = 0;
    if (m_list) {
        const core::MarkdownBlocks& shown = m_list->blocks();
        while (keep < shown.size() && keep < m_blocks.size() && shown.at(keep) == m_blocks.at(keep))
            ++keep;
    } else {
        while (keep < m_drawn.size() && keep < m_blocks.size() && m_drawn.at(keep) == m_blocks.at(keep))
            ++keep;
    }
    if (m_list) {
        // New colours: the same blocks (and heights), every widget built again.
        if (std::exchange(m_fullRedraw, false))
            m_list->rebuild();
        m_list->setBlocks(m_blocks, keep);
        return;
    }
    if (m_fullRedraw)
        keep = 0;
    m_fullRedraw = false;
    const qsizetype wasDrawn = m_drawn.size();
    // The first changed block's widget is filled again rather than made anew: a streamed paragraph
    // that grew keeps showing while its new text is built.
    QWidget* spare = nullptr;
    while (m_renderedLayout->count() > keep) {
        QLayoutItem* item = m_renderedLayout->takeAt(m_renderedLayout->count() - 1);
        if (m_renderedLayout->count() == keep)
            spare = item->widget();
        else
            delete item->widget();
        delete item;
    }
    m_drawn.resize(keep);
    drawBatch(std::max(keep, std::min(wasDrawn, m_blocks.size())), spare);
}

void MarkdownOutputView::drawBatch(qsizetype untilAtLeast, QWidget* spare) {
    followScrolling();
    // Without a scroll area around it the view shows everything at once.
    const qsizetype budget = m_followed ? kBatchCharacters : std::numeric_limits<qsizetype>::max();
    qsizetype spent = 0;
    while (m_drawn.size() < m_blocks.size() && (m_drawn.size() < untilAtLeast || spent < budget)) {
        const core::MarkdownBlock block = m_blocks.at(m_drawn.size());
        QWidget* offered = std::exchange(spare, nullptr);
        QWidget* widget = blockWidget(block, offered, m_rendered, m_rendered->width());
        if (offered && offered != widget)
            delete offered;
        m_renderedLayout->addWidget(widget);
        m_drawn.append(block);
        spent += weight(block);
    }
    delete spare;
    if (m_drawn.size() < m_blocks.size())
        m_more->start();
}

void MarkdownOutputView::drawMore() {
    if (m_list || m_tab != Tab::rendered || m_renderedStale || m_drawn.size() >= m_blocks.size())
        return;
    if (nearDrawnEnd())
        drawBatch(0);
}

QWidget* MarkdownOutputView::blockWidget(const core::MarkdownBlock& block, QWidget* spare, QWidget* parent,
                                         int width) {
    switch (block.kind()) {
    case core::MarkdownBlockKind::codeBlock:
        if (auto* code = qobject_cast<CodeBlockView*>(spare)) {
            code->setCode(block.language(), block.text());
            return code;
        }
        return new CodeBlockView(block.language(), block.text(), parent);
    case core::MarkdownBlockKind::image:
        return new MarkdownImageBlock(m_loader, block.alt(), block.url(), parent);
    default: {
        auto* view = qobject_cast<AutoHeightTextView*>(spare);
        const bool rule = block.kind() == core::MarkdownBlockKind::horizontalRule;
        // A rule has no text of its own and takes its line's colour from the view's palette: one
        // shown before is shown again as it is (the view lays it out at each new width itself).
        if (rule && view && view->property("cadrelRule").toBool())
            return view;
        if (!view)
            view = new AutoHeightTextView(parent);
        view->setProperty("cadrelRule", rule);
        // A widget filled again for a block that starts as its last one did (a streamed paragraph
        // that grew) keeps showing that one until the new one is built.
        const QString start = block.lines().first(std::min<qsizetype>(block.lines().size(), 64)).toString();
        const bool grown = view == spare && view->property("cadrelBlockStart").toString() == start;
        view->setProperty("cadrelBlockStart", start);
        const bool builtAway = block.lines().size() >= kBuiltAwayCharacters;
        const bool keepShown = grown && builtAway;
        // Laid out once, at the width it gets, rather than first at whatever width it has (a
        // spare's old text is not laid out again on the way). Measuring leaves a document at the
        // last width asked for (a scroll area tries its width with and without its bar), so a
        // state that stays on screen while the next is built keeps its text: it takes its width
        // again as it is painted.
        if (!keepShown)
            view->prepareWidth(width);
        view->setSelectable(block.kind() == core::MarkdownBlockKind::paragraph);
        view->setMarksPainter([](QPainter& painter, const QTextDocument& document) {
            MarkdownDocument::paintMarks(painter, document);
        });
        const MarkdownHtml::Colors colors = MarkdownHtml::Colors::forWidget(this);
        auto fill = [block, colors](QTextDocument& document) {
            MarkdownDocument::fill(document, block, colors);
        };
        // Building a long block's document takes a turn of its own in proportion to its length (a
        // good part of a second for a few megabytes): a worker does it. A short one is painted
        // from layouts of its own until something needs its document.
        if (builtAway)
            view->showContentLater(fill, block.lines().size(), keepShown);
        else
            view->showDrawn(
                [block, colors](const QFont& font, const QTextOption& option) {
                    return MarkdownDocument::drawn(block, colors, font, option);
                },
                fill);
        return view;
    }
    }
}

void MarkdownOutputView::followScrolling() {
    if (m_list)
        return;
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); !area && w; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    if (area == m_followed)
        return;
    if (m_followed)
        disconnect(m_followed->verticalScrollBar(), nullptr, this, nullptr);
    m_followed = area;
    if (!area)
        return;
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, m_more, qOverload<>(&QTimer::start));
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, m_more, qOverload<>(&QTimer::start));
}

bool MarkdownOutputView::nearDrawnEnd() const {
    if (!m_followed)
        return true;
    QWidget* viewport = m_followed->viewport();
    // Drawn content that still lies below the visible area, in the viewport's coordinates.
    const int drawnBottom = m_rendered->mapTo(viewport, QPoint(0, m_rendered->height())).y();
    return m_rendered->isVisible() && drawnBottom < viewport->height() * 2;
}

void MarkdownOutputView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followScrolling();
    m_more->start();
}

void MarkdownOutputView::styleTabButtons() {
    const QPalette p = palette();
    for (Tab tab : {Tab::rendered, Tab::source}) {
        const bool current = tab == m_tab;
        QPushButton* button = tabButton(tab);
        button->setFont(theme::TextStyles::systemFont(11, current ? QFont::DemiBold : QFont::Medium));
        const QColor text = current ? theme::SystemColors::label(p) : theme::SystemColors::secondaryLabel(p);
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 5px; padding: 4px 10px; "
                           "color: %1; background: %2; }")
                .arg(text.name(QColor::HexArgb),
                     current ? QStringLiteral("rgba(142,142,147,31)") : QStringLiteral("transparent")));
    }
}

void MarkdownOutputView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        m_renderedStale = true;
        m_fullRedraw = true;
        showTab();
    }
}

} // namespace cadrel::app
