#include "app/common/ScrollIntoView.h"

#include <QPointer>
#include <QScrollArea>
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
        if (target && target->isVisibleTo(area))
            area->ensureWidgetVisible(target);
    });
}

} // namespace cadrel::app
