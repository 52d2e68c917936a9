/*
 * Supplies the default chord as a key sequence, without registering it.
 */
#include "app/platform/GlobalHotKey.h"

namespace cadrel::app {

QKeySequence GlobalHotKey::defaultShortcut() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space);
}

} // namespace cadrel::app
