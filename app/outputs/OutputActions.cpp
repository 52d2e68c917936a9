/*
 * Puts text on the clipboard and passes accepted addresses on to the link opener.
 */
#include "app/outputs/OutputActions.h"

#include "app/common/LinkOpener.h"
#include "core/output/OutputUrl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace cadrel::app::OutputActions {

void copyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data);
}

bool openInBrowser(const QString& urlText, QWidget* from) {
    const std::optional<QUrl> url = core::OutputUrl::openable(urlText);
    if (!url)
        return false;
    LinkOpener::openOrTell(*url, from);
    // True means the address was accepted and handed over, even when no browser could open it.
    return true;
}

} // namespace cadrel::app::OutputActions
