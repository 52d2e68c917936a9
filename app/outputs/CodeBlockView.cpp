/*
 * Shows code under a header, in an editor or in a LongTextView, and keeps the panel's height in
 * step with its lines. New code sets m_target, how far the text may show; the lines up to there
 * are counted, the height and the "Show all" button follow, and fillSlice() moves m_filled towards
 * the target. The editor takes one slice for each timer turn, while the long view takes everything
 * in one call. The text lives in m_code or, when it came as UTF-8, in m_utf8, and code() and
 * codeSize() pick whichever is in use.
 */
#include "app/outputs/CodeBlockView.h"

#include "app/outputs/CopyConfirmation.h"
#include "app/outputs/LongTextView.h"
#include "app/outputs/OutputActions.h"
#include "theme/SymbolImage.h"
#include "theme/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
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

// Past these sizes the panel holds back the rest until asked: a whole output scrolls and lays out
// only what shows, so it can hold far more than a panel embedded in a page that draws it whole.
constexpr qsizetype kScrollingLimit = 8'000'000;
constexpr qsizetype kContentLimit = 200'000;

// The end of a slice starting at `from`: after the last line break within `size` characters, so a
// line is never split between slices (a single longer line goes in whole).
qsizetype sliceEnd(const QString& code, qsizetype from, qsizetype until) {
    if (until - from <= CodeBlockView::kSliceCharacters)
        return until;
    const qsizetype limit = from + CodeBlockView::kSliceCharacters;
    // Searching from limit - 1 lets a break on the slice's last character count, which makes a
    // slice of exactly kSliceCharacters. A result before `from` belongs to an earlier slice, so
    // the current line is longer than a slice and the search goes forward instead.
    const qsizetype lastBreak = code.lastIndexOf(QLatin1Char('\n'), limit - 1);
    if (lastBreak >= from)
        return lastBreak + 1;
    const qsizetype nextBreak = code.indexOf(QLatin1Char('\n'), limit);
    return nextBreak < 0 || nextBreak >= until ? until : nextBreak + 1;
}

// Where the shown part of a held-back code ends: after a whole line.
template <typename Text> qsizetype shownEnd(const Text& code, qsizetype limit) {
    if (code.size() <= limit)
        return code.size();
    const qsizetype lastBreak = code.lastIndexOf('\n', limit - 1);
    // Without a break to end on, the text is cut at the limit in the middle of its line. With a
    // limit of 10 and breaks at 4 and 8, the shown part ends at 9.
    return lastBreak > 0 ? lastBreak + 1 : limit;
}

} // namespace

CodeBlockView::CodeBlockView(const QString& language, const QString& code, QWidget* parent, Height height)
    : QWidget(parent), m_height(height), m_language(new QLabel(this)),
      m_showAll(new QPushButton(QStringLiteral("Show all"), this)), m_copy(new QToolButton(this)),
      m_confirmation(new CopyConfirmation(this)), m_fill(new QTimer(this)) {
    m_fill->setSingleShot(true);
    // A zero interval fires on a later turn of the event loop, so input and painting get their
    // turn between slices.
    m_fill->setInterval(0);
    connect(m_fill, &QTimer::timeout, this, &CodeBlockView::fillSlice);
    auto* header = new QWidget(this);
    header->setAutoFillBackground(false);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 5, 10, 5);
    m_language->setTextFormat(Qt::PlainText);
    m_language->setFont(theme::TextStyles::systemFont(11, QFont::Normal, true));
    QPalette labelPalette = m_language->palette();
    labelPalette.setColor(QPalette::WindowText, kTertiary);
    m_language->setPalette(labelPalette);
    headerRow->addWidget(m_language);
    headerRow->addStretch();
    m_showAll->setFlat(true);
    m_showAll->setCursor(Qt::PointingHandCursor);
    m_showAll->setFont(theme::TextStyles::systemFont(11));
    m_showAll->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0 8px; background: transparent; }")
            .arg(kSecondary.name(QColor::HexArgb)));
    m_showAll->hide();
    connect(m_showAll, &QPushButton::clicked, this, &CodeBlockView::showAll);
    headerRow->addWidget(m_showAll);
    m_copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_copy->setAutoRaise(true);
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setFont(theme::TextStyles::systemFont(11));
    m_copy->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; padding: 0; background: transparent; }")
            .arg(kSecondary.name(QColor::HexArgb)));
    m_copy->setIconSize(QSize(10, 10));
    headerRow->addWidget(m_copy);

    QPalette codePalette = palette();
    codePalette.setColor(QPalette::Base, kCodeColor);
    codePalette.setColor(QPalette::Text, white(0.95));
    codePalette.setColor(QPalette::Highlight, QColor(0x3d, 0x5a, 0x98));
    codePalette.setColor(QPalette::HighlightedText, Qt::white);
    QAbstractScrollArea* area = nullptr;
    // Just one of the two views is made, and the other pointer stays null; codeArea() and
    // fillSlice() choose by that.
    if (height == Height::scrolls) {
        m_long = new LongTextView(this);
        area = m_long;
    } else {
        m_text = new QPlainTextEdit(this);
        m_text->setReadOnly(true);
        m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Without this each inserted slice would also be kept on the document's undo stack.
        m_text->setUndoRedoEnabled(false);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // fitHeight() counts this margin as 2 * 12, so the two must change together.
        m_text->document()->setDocumentMargin(12);
        m_text->viewport()->setCursor(Qt::IBeamCursor);
        // The editor is given the height of all its lines, and the page around it does the
        // scrolling.
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area = m_text;
    }
    area->setFrameShape(QFrame::NoFrame);
    // fitHeight() measures lines with the area's font, so the font has to be set before setCode()
    // below.
    area->setFont(theme::TextStyles::systemFont(12, QFont::Normal, true));
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setPalette(codePalette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(area);
    if (height == Height::scrolls) {
        // No taller than the header and the code's own height: the room below stays the page's.
        column->setSizeConstraint(QLayout::SetMinAndMaxSize);
        area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    connect(m_copy, &QToolButton::clicked, this, &CodeBlockView::copy);
    connect(m_confirmation, &CopyConfirmation::copiedChanged, this, &CodeBlockView::showCopied);
    // A horizontal scroll bar that appears takes room from the lines, so the height is worked out
    // again whenever its range changes.
    connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &CodeBlockView::fitHeight);
    setCode(language, code);
    showCopied(false);
}

QAbstractScrollArea* CodeBlockView::codeArea() const {
    return m_long ? static_cast<QAbstractScrollArea*>(m_long) : m_text;
}

void CodeBlockView::setCode(const QString& language, const QString& code) {
    m_language->setText(language);
    // The m_filled test lets the constructor's call through even for empty code, so the height is
    // still set.
    if (code == m_code && m_filled > 0)
        return;
    // The code counts as grown only when no slice is waiting and the part already shown is
    // unchanged. The editor then keeps its text: after "a\nb", the code "a\nbc\n" adds just "c\n".
    // A reader's "Show all" also survives growth, while any other change resets it.
    const bool grew = m_filled > 0 && m_filled == m_target && code.size() > m_code.size() &&
                      QStringView(code).left(m_filled) == QStringView(m_code).left(m_filled);
    m_code = code;
    m_utf8.clear();
    m_utf8Lines = {};
    if (!grew) {
        m_fill->stop();
        if (m_text)
            m_text->clear();
        m_filled = 0;
        m_showingAll = false;
    }
    // The order matters: countLines() reads m_target, and fitHeight() reads the count. Fitting
    // before filling gives the panel its height for all the lines at once, so it doesn't grow with
    // each slice.
    m_target = m_showingAll ? m_code.size() : shownEnd(m_code, shownCharacterLimit());
    countLines();
    fitHeight();
    refreshShowAll();
    fillSlice();
}

void CodeBlockView::setUtf8Code(const QString& language, const QByteArray& code,
                                const core::LineIndex& lines) {
    Q_ASSERT(m_long);
    m_language->setText(language);
    // Compares buffers, not bytes, so it costs the same for any length; equal text in another
    // buffer is taken in again.
    if (code.isSharedWith(m_utf8) && m_filled > 0)
        return;
    m_fill->stop();
    // An empty m_utf8 makes code() and codeSize() fall back to m_code, so the old text must not
    // stay there.
    m_code.clear();
    m_utf8 = code;
    m_utf8Lines = lines;
    m_filled = 0;
    m_showingAll = false;
    m_target = shownEnd(m_utf8, shownCharacterLimit());
    countLines();
    fitHeight();
    refreshShowAll();
    fillSlice();
}

QString CodeBlockView::code() const {
    return m_utf8.isEmpty() ? m_code : QString::fromUtf8(m_utf8);
}

qsizetype CodeBlockView::codeSize() const {
    return m_utf8.isEmpty() ? m_code.size() : m_utf8.size();
}

qsizetype CodeBlockView::shownCharacterLimit() const {
    return m_height == Height::scrolls ? kScrollingLimit : kContentLimit;
}

void CodeBlockView::showAll() {
    // Remembered so that code growing later stays wholly shown. Filling goes on from m_filled, so
    // the editor keeps what it has.
    m_showingAll = true;
    m_target = codeSize();
    countLines();
    fitHeight();
    refreshShowAll();
    fillSlice();
}

void CodeBlockView::countLines() {
    if (!m_utf8.isEmpty())
        m_lines = m_target < m_utf8Lines.indexedLength() ? m_utf8Lines.lineOf(m_utf8, m_target) + 1
                                                         : m_utf8Lines.lineCount();
    else
        m_lines = QStringView(m_code).left(m_target).count(QLatin1Char('\n')) + 1;
}

void CodeBlockView::refreshShowAll() {
    const bool held = m_target < codeSize();
    m_showAll->setVisible(held);
    if (held)
        m_showAll->setToolTip(
            QStringLiteral("Showing the first %L1 of %L2 characters").arg(m_target).arg(codeSize()));
}

void CodeBlockView::fillSlice() {
    // Also ends the chain of timer turns, and leaves empty code alone.
    if (m_filled >= m_target)
        return;
    if (m_long) {
        if (m_utf8.isEmpty())
            m_long->setText(m_code, m_target);
        else
            m_long->setUtf8Text(m_utf8, m_target, &m_utf8Lines);
        // The view holds everything up to the target now, so no timer turn follows.
        m_filled = m_target;
        fitHeight();
        return;
    }
    const qsizetype end = sliceEnd(m_code, m_filled, m_target);
    const QString slice = m_code.mid(m_filled, end - m_filled);
    if (m_filled == 0) {
        m_text->setPlainText(slice);
    } else {
        // Appends through a cursor of its own, since setPlainText() would replace the slices
        // already in.
        QTextCursor cursor(m_text->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(slice);
    }
    m_filled = end;
    // The timer is single-shot, so each slice asks for the next; the last one fits the height
    // again, now that the widest line is known to the scroll bar.
    if (m_filled < m_target)
        m_fill->start();
    else
        fitHeight();
}

QString CodeBlockView::language() const {
    return m_language->text();
}

bool CodeBlockView::isCopied() const {
    return m_confirmation->isCopied();
}

void CodeBlockView::copy() {
    OutputActions::copyText(code());
    m_confirmation->trigger();
}

// Also called once by the constructor to give the button its first text and icon. The icon is
// drawn for the widget's pixel ratio, so it stays sharp on dense screens.
void CodeBlockView::showCopied(bool copied) {
    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    const QString symbol = copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    m_copy->setIcon(QIcon(
        theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), 10, kSecondary, devicePixelRatioF())));
}

void CodeBlockView::fitHeight() {
    // Every line is one block (no wrapping), so the height follows from the number of lines the
    // panel will hold once filled.
    QAbstractScrollArea* area = codeArea();
    const QFontMetrics metrics(area->font());
    // Lines, the margin above and below, 4 pixels more, and the scroll bar if there is something
    // to scroll. At a line spacing of 15, 10 lines without a bar take 150 + 24 + 4 = 178.
    const qint64 full =
        qint64(m_lines) * metrics.lineSpacing() + 2 * 12 + 4 +
        (area->horizontalScrollBar()->maximum() > 0 ? area->horizontalScrollBar()->sizeHint().height() : 0);
    // Qt allows no widget taller than QWIDGETSIZE_MAX, so the sum is made in 64 bits and capped
    // before it is narrowed.
    const int height = int(std::min<qint64>(full, QWIDGETSIZE_MAX));
    if (m_height == Height::content) {
        area->setFixedHeight(height);
        return;
    }
    // At most as tall as its code; with less room it scrolls (a few lines stay visible).
    area->setMinimumHeight(std::min(height, 5 * metrics.lineSpacing() + 2 * 12 + 4));
    // At a line spacing of 15 the minimum is at most 103, so 10 lines may shrink from 178 to 103,
    // while 3 lines stay at 73.
    area->setMaximumHeight(height);
}

void CodeBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(panel, kCodeColor);
    // The column has no margins or spacing, so the code area's top is the header's height.
    const int headerHeight = codeArea()->geometry().top();
    // The clip rounds the header's upper corners; its lower edge stays straight against the code.
    painter.setClipPath(panel);
    painter.fillRect(QRect(0, 0, width(), headerHeight), kHeaderColor);
}

void CodeBlockView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Clip the code area's square corners to the panel's rounded ones.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    // A mask also cuts child widgets, which painting in this widget could not do. It has a fixed
    // shape, so each resize makes a new one.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace cadrel::app
