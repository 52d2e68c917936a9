/*
 * Keeps the shortcut's display text, starting from the global hot key's default; textChanged fires
 * only when the text really differs, so repeated writes notify nobody.
 */
#include "app/common/QuickPanelKey.h"

#include "app/platform/GlobalHotKey.h"

#include <QKeySequence>

namespace cadrel::app {

QuickPanelKey::QuickPanelKey(QObject* parent) : QObject(parent), m_text(defaultText()) {}

QString QuickPanelKey::defaultText() {
    return GlobalHotKey::defaultShortcut().toString(QKeySequence::NativeText);
}

void QuickPanelKey::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

} // namespace cadrel::app
