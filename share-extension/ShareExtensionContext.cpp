/*
 * Turns command-line items into item providers that the context owns, and reports the end of the
 * request by a signal. Completing and cancelling share one flag, so whichever comes first wins and
 * the other is ignored.
 */
#include "share-extension/ShareExtensionContext.h"

#include "share-extension/StreamItemProvider.h"
#include "share-extension/TextItemProvider.h"

#include <unistd.h>

namespace cadrel::app {

void ShareExtensionContext::loadInputItems(const QList<ShareCommandLine::Item>& items) {
    using Kind = ShareCommandLine::Item::Kind;
    for (const ShareCommandLine::Item& item : items) {
        switch (item.kind) {
        case Kind::text:
            addInputItem(new TextItemProvider(item.value));
            break;
        case Kind::standardInput:
            addInputItem(new StreamItemProvider(STDIN_FILENO, StreamItemProvider::Ownership::borrowed, true));
            break;
        case Kind::file: {
            QString problem;
            auto* provider = StreamItemProvider::openFile(item.value, problem);
            // Leaves only the switch, so the items after this one are still loaded.
            if (!provider) {
                m_warnings.append(QStringLiteral("%1: %2").arg(item.value, problem));
                break;
            }
            // Only a warning: the item is added all the same.
            if (!provider->hasPlainText())
                m_warnings.append(QStringLiteral("%1: not a text file").arg(item.value));
            addInputItem(provider);
            break;
        }
        }
    }
}

void ShareExtensionContext::addInputItem(ShareItemProvider* item) {
    // The context deletes the item as its parent; an item deleted earlier leaves a null QPointer
    // in the list.
    item->setParent(this);
    m_items.append(item);
}

void ShareExtensionContext::completeRequest() {
    // The flag is set before the signal, so a slot that calls back into either method finds the
    // request already ended.
    if (std::exchange(m_finished, true))
        return;
    emit requestCompleted();
}

void ShareExtensionContext::cancelRequest(int code) {
    if (std::exchange(m_finished, true))
        return;
    emit requestCancelled(code);
}

} // namespace cadrel::app
