#include "app/outputs/CodeBlockView.h"

#include "app/outputs/CopyConfirmation.h"
#include "app/outputs/OutputActions.h"
#include "theme/SymbolImage.h"
#include "theme/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

const QColor kHeaderColor = QColor::fromRgbF(0.18f, 0.18f, 0.2f);
const QColor kCodeColor = QColor::fromRgbF(0.12f, 0.12f, 0.14f);

QColor white(qreal opacity) {
    QColor color(Qt::white);
    color.setAlphaF(opacity);
    return color;
}

// Levels of the white foreground the header sets (secondary and tertiary styles).
const QColor kSecondary = white(0.55);
const QColor kTertiary = white(0.3);

} // namespace

CodeBlockView::CodeBlockView(const QString& language, const QString& code, QWidget* parent)
    : QWidget(parent), m_language(new QLabel(this)), m_copy(new QToolButton(this)),
      m_text(new QPlainTextEdit(this)), m_confirmation(new CopyConfirmation(this)) {
    auto* header = new QWidget(this);
    header->setAutoFillBackground(false);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 5, 10, 5);
    m_language->setTextFormat(Qt::PlainText);
    m_language->setFont(theme::TextStyles::systemFont(11, QFont::Normal, true));
    QPalette labelPalette = m_language->palette();
    labelPalette.setColor(QPalette::WindowText, kTertiary);
    m_language->setPalette(labelPalette);
    headerRow->addWidget(m_language);
    headerRow->addStretch();
    m_copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_copy->setAutoRaise(true);
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setFont(theme::TextStyles::systemFont(11));
    m_copy->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; padding: 0; background: transparent; }")
            .arg(kSecondary.name(QColor::HexArgb)));
    m_copy->setIconSize(QSize(10, 10));
    headerRow->addWidget(m_copy);

    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(theme::TextStyles::systemFont(12, QFont::Normal, true));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->document()->setDocumentMargin(12);
    QPalette codePalette = m_text->palette();
    codePalette.setColor(QPalette::Base, kCodeColor);
    codePalette.setColor(QPalette::Text, white(0.95));
    codePalette.setColor(QPalette::Highlight, QColor(0x3d, 0x5a, 0x98));
    codePalette.setColor(QPalette::HighlightedText, Qt::white);
    m_text->setPalette(codePalette);
    m_text->viewport()->setCursor(Qt::IBeamCursor);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(m_text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(m_copy, &QToolButton::clicked, this, &CodeBlockView::copy);
    connect(m_confirmation, &CopyConfirmation::copiedChanged, this, &CodeBlockView::showCopied);
    connect(m_text->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &CodeBlockView::fitHeight);
    setCode(language, code);
    showCopied(false);
}

void CodeBlockView::setCode(const QString& language, const QString& code) {
    m_language->setText(language);
    if (code == m_code && !m_text->document()->isEmpty())
        return;
    m_code = code;
    m_text->setPlainText(code);
    fitHeight();
}

QString CodeBlockView::language() const {
    return m_language->text();
}

bool CodeBlockView::isCopied() const {
    return m_confirmation->isCopied();
}

void CodeBlockView::copy() {
    OutputActions::copyText(m_code);
    m_confirmation->trigger();
}

void CodeBlockView::showCopied(bool copied) {
    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    const QString symbol = copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    m_copy->setIcon(QIcon(
        theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), 10, kSecondary, devicePixelRatioF())));
}

void CodeBlockView::fitHeight() {
    // Every line is one block (no wrapping), so the height follows from the block count.
    const QFontMetrics metrics(m_text->font());
    const int lines = std::max(1, m_text->document()->blockCount());
    int height = lines * metrics.lineSpacing() + 2 * 12 + 4;
    if (m_text->horizontalScrollBar()->maximum() > 0)
        height += m_text->horizontalScrollBar()->sizeHint().height();
    m_text->setFixedHeight(height);
}

void CodeBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(panel, kCodeColor);
    const int headerHeight = m_text->geometry().top();
    painter.setClipPath(panel);
    painter.fillRect(QRect(0, 0, width(), headerHeight), kHeaderColor);
}

void CodeBlockView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Clip the code area's square corners to the panel's rounded ones.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace cadrel::app
