/*
 * Shows a heading, a message and two buttons for choosing which version of a prompt wins. The
 * banner decides nothing: clicks are passed on as signals, and its owner supplies the message and
 * switches the buttons off and on. The tinted background is painted by hand beneath the child
 * widgets.
 */
#include "app/detail/ConflictBanner.h"

#include "app/detail/DetailStyle.h"
#include "theme/MacDesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

ConflictBanner::ConflictBanner(QWidget* parent)
    : QWidget(parent),
      m_heading(DetailStyle::plainLabel(QStringLiteral("This prompt was changed elsewhere."), this)),
      m_message(DetailStyle::plainLabel(QString(), this)),
      m_keepMine(new QPushButton(QStringLiteral("Keep mine"), this)),
      m_useServer(new QPushButton(QStringLiteral("Use server"), this)) {
    setObjectName(QStringLiteral("conflictBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    // The label shows a pixmap only.
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(DetailStyle::symbol(QStringLiteral("exclamationmark.triangle.fill"),
                                        theme::MacDesignTokens::orangeText().resolve(this), 18)
                        .pixmap(18, 18));
    row->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = m_heading;
    title->setFont(DetailStyle::font(12, QFont::DemiBold));
    title->setWordWrap(true);
    // Wrapped text may narrow to this width before the labels stop shrinking.
    title->setMinimumWidth(80);
    m_message->setFont(DetailStyle::font(11));
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(80);
    // The height hint acts as a minimum, so a layout short of room cannot squeeze the wrapped text
    // below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    column->addWidget(title);
    column->addWidget(m_message);
    // The text column takes all spare width, which keeps the buttons at the right edge.
    row->addLayout(column, 1);
    row->addWidget(m_keepMine);
    m_useServer->setDefault(true);
    m_useServer->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;border-radius:5px;padding:4px 10px;}")
            .arg(DetailStyle::css(theme::MacDesignTokens::orangeFill())));
    row->addWidget(m_useServer);
    connect(m_keepMine, &QPushButton::clicked, this, &ConflictBanner::keepMine);
    connect(m_useServer, &QPushButton::clicked, this, &ConflictBanner::useServer);
}

// Sets the heading in both cases, so one banner can go from a refusal to an ordinary conflict
// without keeping the old heading.
void ConflictBanner::setMessage(const QString& message, bool refused) {
    m_heading->setText(refused ? QStringLiteral("The service refused this change.")
                               : QStringLiteral("This prompt was changed elsewhere."));
    m_message->setText(message);
}

QString ConflictBanner::heading() const {
    return m_heading->text();
}

QString ConflictBanner::message() const {
    return m_message->text();
}

// Both buttons change together, as either choice would compete with the one under way. The caller
// must pass false afterwards, also when the resolution fails, or neither can be clicked again.
void ConflictBanner::setBusy(bool busy) {
    m_keepMine->setEnabled(!busy);
    m_useServer->setEnabled(!busy);
}

void ConflictBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = theme::MacDesignTokens::orange();
    fill.setAlphaF(0.12);
    painter.fillRect(rect(), fill);
    // A stronger line over the bottom pixel row, drawn after the fill so that it lies on top.
    QColor line = theme::MacDesignTokens::orange();
    line.setAlphaF(0.4);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

} // namespace cadrel::app
