#include "app/shell/FirstListPaintReport.h"

#include <QApplication>
#include <QEvent>
#include <QListView>

#include <cstdio>

namespace cadrel::app {

void FirstListPaintReport::installIfAsked() {
    if (!qEnvironmentVariableIsSet("CADREL_REPORT_FIRST_LIST_PAINT"))
        return;
    qApp->installEventFilter(new FirstListPaintReport(qApp));
}

bool FirstListPaintReport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint)
        return false;
    // The list paints its rows on its viewport.
    const QObject* list = watched->parent();
    if (!list || list->objectName() != QLatin1String("PromptList") || !qobject_cast<const QListView*>(list))
        return false;
    qApp->removeEventFilter(this);
    // Told once control is back in the event loop: the rows are drawn and on screen by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::fputs("first-list-paint\n", stdout);
            std::fflush(stdout);
            deleteLater();
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace cadrel::app
