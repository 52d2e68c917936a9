#include "app/versions/DiffRowsCanvas.h"

#include "theme/Appearance.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

#include <algorithm>

namespace cadrel::app {

namespace {

using Kind = core::DiffRowData::Kind;

constexpr int padding = 6;
constexpr int markerWidth = 14;
constexpr int markerGap = 4;
constexpr int rowPadding = 1;
constexpr int verticalInset = 4;

// Lines wrap between words, and inside a word only when it is wider than the column.
QTextOption wrapOption() {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QFont lineFont() {
    return theme::TextStyles::systemFont(12, QFont::Normal, true);
}
QFont markerFont() {
    return theme::TextStyles::systemFont(11, QFont::Normal, true);
}

} // namespace

DiffRowsCanvas::DiffRowsCanvas(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

void DiffRowsCanvas::setRows(const QList<core::DiffRowData>& rows) {
    m_rows = rows;
    m_anchorRow = m_focusRow = -1;
    m_layoutWidth = -1;
    layoutRows(width());
    updateGeometry();
    update();
}

DiffRowsCanvas::Cell DiffRowsCanvas::leftCell(const core::DiffRowData& row) {
    const bool removed = row.kind == Kind::removed || row.kind == Kind::changed;
    return {removed ? QStringLiteral("-") : QStringLiteral(" "), row.left.value_or(QString()), removed,
            false};
}

DiffRowsCanvas::Cell DiffRowsCanvas::rightCell(const core::DiffRowData& row) {
    const bool added = row.kind == Kind::added || row.kind == Kind::changed;
    return {added ? QStringLiteral("+") : QStringLiteral(" "), row.right.value_or(QString()), added, true};
}

int DiffRowsCanvas::columnTextWidth(int width) const {
    return std::max(1, width / 2 - 2 * padding - markerWidth - markerGap);
}

int DiffRowsCanvas::cellHeight(const QString& text, int textWidth) const {
    const QFontMetrics metrics(lineFont());
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= textWidth)
        return metrics.height();
    QTextLayout layout(text, lineFont());
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        height += metrics.lineSpacing();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

void DiffRowsCanvas::layoutRows(int width) {
    if (width == m_layoutWidth)
        return;
    m_layoutWidth = width;
    const int textWidth = columnTextWidth(width);
    m_tops.assign(size_t(m_rows.size()) + 1, verticalInset);
    int y = verticalInset;
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        m_tops[size_t(k)] = y;
        const int left = cellHeight(m_rows[k].left.value_or(QString()), textWidth);
        const int right = cellHeight(m_rows[k].right.value_or(QString()), textWidth);
        y += std::max(left, right) + 2 * rowPadding;
    }
    m_tops.back() = y + verticalInset;
}

int DiffRowsCanvas::heightForWidth(int width) const {
    const_cast<DiffRowsCanvas*>(this)->layoutRows(width);
    return m_tops.empty() ? 2 * verticalInset : m_tops.back();
}

QSize DiffRowsCanvas::sizeHint() const {
    return {400, heightForWidth(std::max(width(), 400))};
}

void DiffRowsCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int before = m_tops.empty() ? 0 : m_tops.back();
    layoutRows(width());
    if (!m_tops.empty() && m_tops.back() != before)
        updateGeometry();
}

void DiffRowsCanvas::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}

int DiffRowsCanvas::rowAt(int y) const {
    if (m_rows.isEmpty())
        return -1;
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return int(std::clamp<qsizetype>((after - m_tops.begin()) - 1, 0, m_rows.size() - 1));
}

bool DiffRowsCanvas::isSelected(qsizetype row, bool rightColumn) const {
    return m_anchorRow >= 0 && rightColumn == m_selectionRight && row >= std::min(m_anchorRow, m_focusRow) &&
           row <= std::max(m_anchorRow, m_focusRow);
}

QString DiffRowsCanvas::selectedText() const {
    QStringList lines;
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        const std::optional<QString>& line = m_selectionRight ? m_rows[k].right : m_rows[k].left;
        if (isSelected(k, m_selectionRight) && line)
            lines.append(*line);
    }
    return lines.join(u'\n');
}

void DiffRowsCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_selectionRight = event->position().x() >= width() / 2;
    m_anchorRow = m_focusRow = rowAt(int(event->position().y()));
    update();
}

void DiffRowsCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || m_anchorRow < 0)
        return QWidget::mouseMoveEvent(event);
    m_focusRow = rowAt(int(event->position().y()));
    update();
}

void DiffRowsCanvas::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && m_anchorRow >= 0) {
        emit copyRequested(selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

void DiffRowsCanvas::contextMenuEvent(QContextMenuEvent* event) {
    if (m_anchorRow < 0)
        return;
    QMenu menu(this);
    menu.addAction(tr("Copy"), this, [this] { emit copyRequested(selectedText()); });
    menu.exec(event->globalPos());
}

void DiffRowsCanvas::paintEvent(QPaintEvent* event) {
    layoutRows(width());
    QPainter painter(this);
    const theme::Appearance appearance = theme::appearanceOf(this);
    QColor red = theme::SystemColors::red(appearance);
    red.setAlphaF(0.12f);
    QColor green(appearance == theme::Appearance::dark ? QColor(48, 209, 88) : QColor(52, 199, 89));
    green.setAlphaF(0.12f);
    const QColor textColor = palette().color(QPalette::WindowText);
    const QColor markerColor = theme::SystemColors::secondaryLabel(palette());
    QColor selection = palette().color(QPalette::Highlight);
    selection.setAlphaF(0.3f);
    const int half = width() / 2;
    const int textWidth = columnTextWidth(width());

    const auto first = std::upper_bound(m_tops.begin(), m_tops.end() - 1, event->rect().top());
    for (auto it = first == m_tops.begin() ? first : first - 1; it < m_tops.end() - 1; ++it) {
        const qsizetype k = it - m_tops.begin();
        const int top = *it;
        if (top > event->rect().bottom())
            break;
        for (const Cell& cell : {leftCell(m_rows[k]), rightCell(m_rows[k])}) {
            const int x = cell.right ? half : 0;
            const int cellWidth = cell.right ? width() - half : half;
            const int textHeight = cellHeight(cell.text, textWidth);
            const QRect background(x, top, cellWidth, textHeight + 2 * rowPadding);
            if (cell.tinted)
                painter.fillRect(background, cell.right ? green : red);
            if (isSelected(k, cell.right))
                painter.fillRect(background, selection);
            painter.setFont(markerFont());
            painter.setPen(markerColor);
            painter.drawText(QRect(x + padding, top + rowPadding, markerWidth, textHeight),
                             Qt::AlignLeft | Qt::AlignTop, cell.marker);
            painter.setFont(lineFont());
            painter.setPen(textColor);
            painter.drawText(
                QRectF(x + padding + markerWidth + markerGap, top + rowPadding, textWidth, textHeight),
                cell.text, wrapOption());
        }
    }
}

} // namespace cadrel::app
