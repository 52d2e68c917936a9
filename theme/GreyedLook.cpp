/*
 * Fades a widget while it is disabled by watching its enabled state through an event filter. The
 * watcher is a direct child of the widget, so it goes away with it and also marks it as already
 * followed.
 */
#include "theme/GreyedLook.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace cadrel::theme {

GreyedLook::GreyedLook(QWidget* widget) : QObject(widget) {
    widget->installEventFilter(this);
}

void GreyedLook::follow(QWidget* widget) {
    if (widget->findChild<GreyedLook*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new GreyedLook(widget);
    // The widget may already be disabled, and no change event would come to tell.
    apply(widget);
}

bool GreyedLook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        apply(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void GreyedLook::apply(QWidget* widget) {
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (widget->isEnabled()) {
        if (fade)
            widget->setGraphicsEffect(nullptr);
    } else if (!fade) {
        fade = new QGraphicsOpacityEffect(widget);
        fade->setOpacity(fadedOpacity);
        widget->setGraphicsEffect(fade);
    }
}

} // namespace cadrel::theme
