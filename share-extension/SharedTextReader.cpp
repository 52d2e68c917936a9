#include "share-extension/SharedTextReader.h"

#include "share-extension/SharedStringBox.h"

#include <QCoroSignal>

#include <memory>

namespace cadrel::app {

QCoro::Task<std::optional<QString>> SharedTextReader::read(QList<QPointer<ShareItemProvider>> items,
                                                           std::chrono::milliseconds wait) {
    for (const QPointer<ShareItemProvider>& item : items) {
        if (!item || !item->hasPlainText())
            continue;
        // The item may deliver after the wait is over: the box lives as long as its completion.
        // The wait ends inside the box's own queued signal, so the box goes only on a later turn.
        std::shared_ptr<SharedStringBox> box(new SharedStringBox,
                                             [](SharedStringBox* b) { b->deleteLater(); });
        item->loadPlainText([box](std::optional<QString> text) { box->deliver(std::move(text)); });
        if (!box->isSignalled())
            co_await qCoro(box.get(), &SharedStringBox::signalled, wait);
        if (box->value)
            co_return box->value;
    }
    co_return std::nullopt;
}

} // namespace cadrel::app
