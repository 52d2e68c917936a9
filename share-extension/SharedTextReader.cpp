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
        auto box = std::make_shared<SharedStringBox>();
        item->loadPlainText([box](std::optional<QString> text) { box->deliver(std::move(text)); });
        if (!box->isSignalled())
            co_await qCoro(box.get(), &SharedStringBox::signalled, wait);
        if (box->value)
            co_return box->value;
    }
    co_return std::nullopt;
}

} // namespace cadrel::app
