/*
 * Binds Ctrl+W to a window's close() through a shortcut that is the window's child and is deleted
 * with it.
 */
#include "app/common/CloseWindowKey.h"

#include <QShortcut>
#include <QWidget>

namespace cadrel::app::CloseWindowKey {

void install(QWidget* window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
    shortcut->setObjectName(QStringLiteral("closeWindowKey"));
    shortcut->setContext(Qt::WindowShortcut);
    // close() sends a close event, which the window can still refuse.
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}

} // namespace cadrel::app::CloseWindowKey
