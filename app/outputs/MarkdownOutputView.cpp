#include "app/outputs/MarkdownOutputView.h"

#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/CodeBlockView.h"
#include "app/outputs/MarkdownHtml.h"
#include "app/outputs/MarkdownImageBlock.h"
#include "app/outputs/OutputCardPainter.h"
#include "core/output/MarkdownParser.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

// Text blocks are drawn by one text view per run; very long runs are cut so no single document
// grows without bound.
constexpr qsizetype kBlocksPerTextView = 400;

class ContentFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        OutputCardPainter::paintCard(painter, this, QRectF(rect()), 8);
    }
};

} // namespace

MarkdownOutputView::MarkdownOutputView(RemoteImageLoader& loader, Scrolling scrolling, QWidget* parent)
    : QWidget(parent), m_loader(loader), m_reparse(new QTimer(this)),
      m_renderedButton(new QPushButton(QStringLiteral("Rendered"), this)),
      m_sourceButton(new QPushButton(QStringLiteral("Source"), this)), m_frame(new ContentFrame(this)),
      m_rendered(new QWidget), m_renderedLayout(new QVBoxLayout(m_rendered)),
      m_source(new AutoHeightTextView) {
    m_reparse->setSingleShot(true);
    connect(m_reparse, &QTimer::timeout, this, &MarkdownOutputView::parseNow);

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

    m_renderedLayout->setContentsMargins(0, 0, 0, 0);
    m_renderedLayout->setSpacing(10);
    m_source->setFont(theme::TextStyles::systemFont(12, QFont::Normal, true));
    m_source->setLineWrapMode(QTextEdit::WidgetWidth);

    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(14, 14, 14, 14);
    innerLayout->addWidget(m_rendered);
    innerLayout->addWidget(m_source);
    innerLayout->addStretch();

    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    if (scrolling == Scrolling::own) {
        m_scroll = new QScrollArea(m_frame);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        inner->setAutoFillBackground(false);
        m_scroll->setWidget(inner);
        frameLayout->addWidget(m_scroll);
    } else {
        inner->setParent(m_frame);
        frameLayout->addWidget(inner);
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
    if (m_reparse->isActive())
        return;
    if (!m_sinceParse.isValid() || m_sinceParse.elapsed() >= kReparseIntervalMs)
        parseNow();
    else
        m_reparse->start(int(kReparseIntervalMs - m_sinceParse.elapsed()));
}

void MarkdownOutputView::setTab(Tab tab) {
    if (tab == m_tab)
        return;
    m_tab = tab;
    showTab();
}

void MarkdownOutputView::parseNow() {
    m_sinceParse.start();
    if (m_text == m_parsedText && m_parseCount > 0)
        return;
    m_parsedText = m_text;
    m_blocks = core::MarkdownParser::parseBlocks(m_text);
    ++m_parseCount;
    m_renderedStale = true;
    m_source->setPlainText(m_text);
    showTab();
}

void MarkdownOutputView::showTab() {
    styleTabButtons();
    const bool rendered = m_tab == Tab::rendered;
    if (rendered && m_renderedStale)
        rebuildRendered();
    m_rendered->setVisible(rendered);
    m_source->setVisible(!rendered);
}

void MarkdownOutputView::rebuildRendered() {
    m_renderedStale = false;
    while (QLayoutItem* item = m_renderedLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const MarkdownHtml::Colors colors = MarkdownHtml::Colors::forWidget(this);
    qsizetype runStart = -1;
    auto flushText = [&](qsizetype end) {
        if (runStart < 0)
            return;
        auto* view = new AutoHeightTextView(m_rendered);
        view->setHtml(MarkdownHtml::blocks(m_blocks, runStart, end, colors));
        m_renderedLayout->addWidget(view);
        runStart = -1;
    };
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const core::MarkdownBlock& block = m_blocks.at(i);
        if (MarkdownHtml::isText(block.kind)) {
            if (runStart >= 0 && i - runStart >= kBlocksPerTextView)
                flushText(i);
            if (runStart < 0)
                runStart = i;
            continue;
        }
        flushText(i);
        if (block.kind == core::MarkdownBlockKind::codeBlock)
            m_renderedLayout->addWidget(new CodeBlockView(block.language, block.text, m_rendered));
        else
            m_renderedLayout->addWidget(new MarkdownImageBlock(m_loader, block.alt, block.url, m_rendered));
    }
    flushText(m_blocks.size());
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
        showTab();
    }
}

} // namespace cadrel::app
