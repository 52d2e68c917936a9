/*
 * Returns the text of the clipboard's selection buffer, or an empty string without a
 * QGuiApplication or where the platform has no such buffer.
 */
#include "app/platform/ClipboardSelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>

namespace cadrel::app {

QString ClipboardSelectionReader::selectedText() const {
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard || !clipboard->supportsSelection())
        return {};
    return clipboard->text(QClipboard::Selection);
}

} // namespace cadrel::app
