/*
 * Lays two widgets out in one box layout whose direction flips with the available width. Resize
 * and layout events lead to arrange(), which compares the width with what both parts need side by
 * side.
 */
#include "theme/TwoPartRow.h"

#include <QBoxLayout>
#include <QEvent>

namespace cadrel::theme {

namespace {

// isVisibleTo() ignores whether the parent is shown yet, so hints are right before the window
// appears; a hidden part counts as 0.
int partWidth(const QWidget* part) {
    return part->isVisibleTo(part->parentWidget()) ? part->sizeHint().width() : 0;
}

} // namespace

TwoPartRow::TwoPartRow(QWidget* first, QWidget* second, int spacing, QWidget* parent)
    : QWidget(parent), m_rows(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_first(first), m_second(second) {
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(spacing);
    m_rows->addWidget(first, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_rows->addWidget(second, 0, Qt::AlignRight | Qt::AlignVCenter);
}

// Summed from the parts because the layout's own hint shrinks once stacked. Parts of 120 and 80
// with spacing 8 give 208: a width of 207 stacks, 208 does not.
int TwoPartRow::oneRowWidth() const {
    const int first = partWidth(m_first);
    const int second = partWidth(m_second);
    return first + second + (first > 0 && second > 0 ? m_rows->spacing() : 0);
}

QSize TwoPartRow::sizeHint() const {
    return {oneRowWidth(), m_rows->sizeHint().height()};
}

QSize TwoPartRow::minimumSizeHint() const {
    return {std::max(partWidth(m_first), partWidth(m_second)), m_rows->minimumSize().height()};
}

bool TwoPartRow::isStacked() const {
    return m_rows->direction() == QBoxLayout::TopToBottom;
}

void TwoPartRow::arrange() {
    const auto direction = width() < oneRowWidth() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_rows->direction() == direction)
        return;
    // The height hint changes with the direction, so the parent layout must ask again.
    m_rows->setDirection(direction);
    updateGeometry();
}

// Arranged again when resized and when a part changes its size (a new text, a part shown).
bool TwoPartRow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        arrange();
    return handled;
}

} // namespace cadrel::theme
