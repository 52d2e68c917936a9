/*
 * Replaces the clipboard's contents with a prompt's text and, if there is an API client, reports
 * the copy; without one the text is still copied.
 */
#include "app/shell/ShellActions.h"

#include "core/api/APIClient.h"

#include <QClipboard>
#include <QGuiApplication>

namespace cadrel::app::ShellActions {

void copyPromptText(core::APIClient* api, qint64 promptId, const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    if (api)
        api->trackCopy(promptId);
}

} // namespace cadrel::app::ShellActions
