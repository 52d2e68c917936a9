/*
 * Reports the two ways a user leaves the panel, deactivation and Escape, as signals. It does not
 * hide itself: the owner must connect both and decide.
 */
#include "app/shell/QuickPanelWindow.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace cadrel::app {

QuickPanelWindow::QuickPanelWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_search(new QLineEdit(this)) {
    setObjectName("QuickPanelWindow");
    setWindowTitle("Quick Panel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel("Quick Panel", this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(m_search);
    layout->addStretch();
    m_search->setClearButtonEnabled(true);
}

bool QuickPanelWindow::event(QEvent* event) {
    // Only announced here; the event still goes on to QWidget for its normal handling.
    if (event->type() == QEvent::WindowDeactivate)
        emit lostKeyStatus();
    return QWidget::event(event);
}

void QuickPanelWindow::keyPressEvent(QKeyEvent* event) {
    // The search field ignores Escape, so the key reaches this window even while the user is
    // typing there.
    if (event->key() == Qt::Key_Escape) {
        emit dismissRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace cadrel::app
