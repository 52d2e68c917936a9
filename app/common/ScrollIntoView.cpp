#include "app/common/ScrollIntoView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace cadrel::app {
namespace {

QScrollArea* enclosingScrollArea(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
        if (up->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

void scrollIntoView(QWidget* widget) {
    QScrollArea* area = widget ? enclosingScrollArea(widget) : nullptr;
    if (!area)
        return;
    QTimer::singleShot(0, area, [area, target = QPointer<QWidget>(widget)] {
        if (!target || !target->isVisibleTo(area) || !area->widget())
            return;
        // A new widget moves what follows it through a cascade of layout requests, one level a
        // turn: settle them all before measuring.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!target)
            return;
        constexpr int margin = 50;
        if (target->height() + 2 * margin <= area->viewport()->height()) {
            area->ensureWidgetVisible(target, margin, margin);
            return;
        }
        // Taller than the view: its start is what shows, not its middle.
        QScrollBar* bar = area->verticalScrollBar();
        const int top = target->mapTo(area->widget(), QPoint(0, 0)).y();
        if (top < bar->value() || top > bar->value() + area->viewport()->height() - margin)
            bar->setValue(top - margin);
    });
}

} // namespace cadrel::app
