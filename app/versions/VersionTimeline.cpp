/*
 * Keeps a column of cards in step with the model's rows and paints the line and dots beside them.
 * A rebuild replaces the cards, while a refresh keeps them and only updates their state. Painting
 * reads positions and selection from the cards themselves, so a change to either needs a repaint
 * of this widget too.
 */
#include "app/versions/VersionTimeline.h"

#include "app/versions/VersionHistoryModel.h"
#include "app/versions/VersionRowCard.h"
#include "app/versions/VersionStyle.h"
#include "theme/MacDesignTokens.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace cadrel::app {

namespace tokens = theme::MacDesignTokens;

VersionTimeline::VersionTimeline(VersionHistoryModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_layout(new QVBoxLayout(this)) {
    // The left margin keeps the cards clear of the dots, which span x 1.5 to 11.5.
    m_layout->setContentsMargins(18, 0, 0, 0);
    m_layout->setSpacing(8);
    m_layout->addStretch(1);
}

void VersionTimeline::rebuild() {
    // Deletes the cards at once, so pointers obtained from card() are dangling after a rebuild.
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const VersionHistoryModel::Row& row : m_model.rows()) {
        auto* card = new VersionRowCard(m_model, row, this);
        card->installEventFilter(this);
        // The last layout item is the stretch; inserting before it keeps row order and the cards
        // packed at the top.
        m_layout->insertWidget(m_layout->count() - 1, card);
        m_cards.append(card);
    }
    update();
}

void VersionTimeline::refreshMarks() {
    for (VersionRowCard* card : m_cards)
        card->refresh();
    update();
}

// The dots and the line sit beside the cards, so they follow the cards' geometry.
bool VersionTimeline::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        update();
    return QWidget::eventFilter(watched, event);
}

// Returns null when no card shows that version.
VersionRowCard* VersionTimeline::card(qint64 versionId) const {
    for (VersionRowCard* card : m_cards) {
        if (card->versionId() == versionId)
            return card;
    }
    return nullptr;
}

void VersionTimeline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_cards.isEmpty()) {
        // The line starts at y 12 and stops about 12 above the last card's bottom: a bottom of 100
        // gives a height of 76. The max keeps a short card from giving a negative height.
        const int bottom = m_cards.last()->geometry().bottom();
        painter.fillRect(QRect(6, 12, 1, std::max(0, bottom - 24)), tokens::hairline().resolve(this));
    }
    for (qsizetype k = 0; k < m_cards.size(); ++k) {
        const VersionRowCard* card = m_cards[k];
        // Selection is tested first, so a selected first card gets blue, not green.
        const QColor fill = card->isSelected() ? tokens::blue()
                            : k == 0           ? tokens::green()
                                               : VersionStyle::gray(0.3);
        // The centre is at x 6.5, the middle of the one-pixel line at x 6.
        const QRectF dot(1.5, card->y() + 12, 10, 10);
        painter.setPen(QPen(tokens::surface().resolve(this), 2));
        painter.setBrush(fill);
        painter.drawEllipse(dot);
    }
}

} // namespace cadrel::app
