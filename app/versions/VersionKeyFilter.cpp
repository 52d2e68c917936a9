/*
 * Turns Up and Down key presses seen by an application-wide event filter into moves of the model's
 * selection. While installed, eventFilter sees events before their receiver does, hands key
 * presses on widgets to takes, and asks the model to move only if takes agrees. The model's answer
 * then decides whether the receiver still gets the key.
 */
#include "app/versions/VersionKeyFilter.h"

#include "app/versions/VersionHistoryModel.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace cadrel::app {

namespace {

bool isTextEditor(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

VersionKeyFilter::VersionKeyFilter(VersionHistoryModel& model, QWidget* view)
    : QObject(view), m_model(model), m_view(view) {}

void VersionKeyFilter::install() {
    if (m_installed)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

void VersionKeyFilter::remove() {
    if (!m_installed)
        return;
    qApp->removeEventFilter(this);
    m_installed = false;
}

bool VersionKeyFilter::takes(const QKeyEvent& event, const QWidget* receiver) const {
    if (event.key() != Qt::Key_Up && event.key() != Qt::Key_Down)
        return false;
    // m_view is a QPointer, so it reads null once the view is destroyed, and no key is taken after
    // that.
    if (!m_view || !receiver || receiver->window() != m_view->window())
        return false;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Text fields move their caret; a list elsewhere in the window (the library's prompt list when
    // the history sits in its detail column) keeps its own arrow keys.
    const QWidget* focus = receiver->window()->focusWidget();
    if (isTextEditor(focus))
        return false;
    // With no focus widget both casts give null and the key is taken. A focused item view inside
    // m_view also leaves the key to the history.
    return !(qobject_cast<const QAbstractItemView*>(focus) && !m_view->isAncestorOf(focus));
}

bool VersionKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!takes(*key, static_cast<QWidget*>(watched)))
        return false;
    return m_model.moveSelection(key->key() == Qt::Key_Up ? VersionHistoryModel::ArrowKey::up
                                                          : VersionHistoryModel::ArrowKey::down);
}

} // namespace cadrel::app
