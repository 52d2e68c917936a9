#include "app/outputs/LongTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace cadrel::app {
namespace {

// A line as painted: tabs as spaces to the next stop.
QString expanded(QStringView line) {
    if (!line.contains(QLatin1Char('\t')))
        return line.toString();
    QString out;
    for (QChar c : line) {
        if (c == QLatin1Char('\t'))
            out += QString(LongTextView::kTabWidth - out.size() % LongTextView::kTabWidth, QLatin1Char(' '));
        else
            out += c;
    }
    return out;
}

} // namespace

LongTextView::LongTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(lineHeight());
}

void LongTextView::setText(const QString& text, qsizetype length) {
    const qsizetype shown = length < 0 ? text.size() : std::min(length, text.size());
    if (text.isSharedWith(m_text) && shown == m_length)
        return;
    // A text that only grew keeps the lines it had.
    qsizetype from = 0;
    if (shown >= m_length && m_length > 0 &&
        QStringView(text).left(m_length) == QStringView(m_text).left(m_length)) {
        from = m_starts.last();
        m_starts.removeLast();
    } else {
        m_starts.clear();
        m_longest = 0;
        m_anchor = m_cursor = 0;
    }
    m_text = text;
    m_length = shown;
    const QStringView view(m_text);
    qsizetype start = from;
    while (true) {
        m_starts.append(start);
        const qsizetype end = view.left(m_length).indexOf(QLatin1Char('\n'), start);
        m_longest = std::max(m_longest, (end < 0 ? m_length : end) - start);
        if (end < 0)
            break;
        start = end + 1;
    }
    updateScrollBars();
    viewport()->update();
}

QStringView LongTextView::line(qsizetype index) const {
    const qsizetype start = m_starts.at(index);
    qsizetype end = index + 1 < m_starts.size() ? m_starts.at(index + 1) - 1 : m_length;
    return QStringView(m_text).mid(start, std::max<qsizetype>(0, end - start));
}

int LongTextView::lineHeight() const {
    return fontMetrics().lineSpacing();
}

int LongTextView::charWidth() const {
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
}

int LongTextView::contentHeight() const {
    return int(std::min<qint64>(qint64(m_starts.size()) * lineHeight() + 2 * kMargin, QWIDGETSIZE_MAX));
}

qsizetype LongTextView::firstVisibleLine() const {
    return std::clamp<qsizetype>((verticalScrollBar()->value() - kMargin) / lineHeight(), 0,
                                 m_starts.size() - 1);
}

void LongTextView::updateScrollBars() {
    const qint64 height = qint64(m_starts.size()) * lineHeight() + 2 * kMargin;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(lineHeight());
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    const qint64 width = qint64(m_longest) * charWidth() + 2 * kMargin;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth() * 4);
    horizontalScrollBar()->setRange(0, int(std::clamp<qint64>(width - viewport()->width(), 0, INT_MAX)));
}

void LongTextView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette& p = palette();
    painter.fillRect(event->rect(), p.color(QPalette::Base));
    painter.setFont(font());
    const int height = lineHeight();
    const int advance = charWidth();
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    // Only the columns in view are drawn: a line of a megabyte costs what fits on the screen.
    const qsizetype firstColumn = std::max(0, (left - kMargin) / advance - 1);
    const qsizetype columns = viewport()->width() / advance + 3;
    const qsizetype selStart = std::min(m_anchor, m_cursor);
    const qsizetype selEnd = std::max(m_anchor, m_cursor);
    const int ascent = fontMetrics().ascent();
    for (qsizetype i = std::max<qsizetype>(0, (top - kMargin) / height); i < m_starts.size(); ++i) {
        const int y = kMargin + int(i * height) - top;
        if (y > event->rect().bottom())
            break;
        const QStringView whole = line(i);
        const QString shown = expanded(whole.mid(std::min(firstColumn, whole.size()), columns));
        const int x = kMargin + int(firstColumn * advance) - left;
        const qsizetype start = m_starts.at(i);
        if (selEnd > selStart && selStart <= start + whole.size() && selEnd > start) {
            const qsizetype from = std::max(selStart, start) - start;
            const qsizetype to = std::min(selEnd, start + whole.size() + 1) - start;
            painter.fillRect(
                QRect(kMargin + int(from * advance) - left, y, int((to - from) * advance), height),
                p.color(QPalette::Highlight));
        }
        painter.setPen(p.color(QPalette::Text));
        painter.drawText(QPoint(x, y + ascent), shown);
    }
}

void LongTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LongTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
}

qsizetype LongTextView::positionAt(const QPoint& point) const {
    const qsizetype index = std::clamp<qsizetype>(
        (point.y() + verticalScrollBar()->value() - kMargin) / lineHeight(), 0, m_starts.size() - 1);
    const qsizetype column = std::max<qsizetype>(
        0, (point.x() + horizontalScrollBar()->value() - kMargin + charWidth() / 2) / charWidth());
    return m_starts.at(index) + std::min(column, line(index).size());
}

void LongTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void LongTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_cursor = positionAt(event->position().toPoint());
    viewport()->update();
}

QString LongTextView::selectedText() const {
    const qsizetype from = std::min(m_anchor, m_cursor);
    return QStringView(m_text).mid(from, std::max(m_anchor, m_cursor) - from).toString();
}

void LongTextView::selectAll() {
    m_anchor = 0;
    m_cursor = m_length;
    viewport()->update();
}

void LongTextView::copy() const {
    if (m_anchor != m_cursor)
        QApplication::clipboard()->setText(selectedText());
}

void LongTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Copy"), this, &LongTextView::copy);
    copyAction->setEnabled(m_anchor != m_cursor);
    menu.addAction(QStringLiteral("Select All"), this, &LongTextView::selectAll);
    menu.exec(event->globalPos());
}

} // namespace cadrel::app
