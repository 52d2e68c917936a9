#include "share-extension/SharedTextReader.h"

#include "share-extension/SharedStringBox.h"

#include <QCoroSignal>

#include <memory>

namespace cadrel::app {

namespace {

using Refusal = ShareItemProvider::Refusal;

// The reason to tell when no item delivers text: a text too large says more than data that is not
// text, which says more than nothing at all.
void keepWeightiest(std::optional<Refusal>& kept, std::optional<Refusal> refusal) {
    if (refusal && (!kept || *refusal == Refusal::tooLarge))
        kept = refusal;
}

SharedTextReader::Result resultOf(std::optional<QString> text, std::optional<Refusal> refusal) {
    if (text && !text->isEmpty())
        return {std::move(text), std::nullopt};
    if (!text && refusal == Refusal::tooLarge)
        return {std::nullopt, SharedTextReader::tooLargeMessage};
    if (!text && refusal == Refusal::notText)
        return {std::nullopt, SharedTextReader::notTextMessage};
    return {std::move(text), SharedTextReader::noTextMessage};
}

} // namespace

QCoro::Task<SharedTextReader::Result> SharedTextReader::read(QList<QPointer<ShareItemProvider>> items,
                                                             std::chrono::milliseconds wait) {
    std::optional<Refusal> refusal;
    for (const QPointer<ShareItemProvider>& item : items) {
        if (!item)
            continue;
        if (!item->hasPlainText()) {
            keepWeightiest(refusal, Refusal::notText);
            continue;
        }
        // The item may deliver after the wait is over: the box lives as long as its completion.
        // The wait ends inside the box's own queued signal, so the box goes only on a later turn.
        std::shared_ptr<SharedStringBox> box(new SharedStringBox,
                                             [](SharedStringBox* b) { b->deleteLater(); });
        // The wait starts again whenever the item reports progress: a large file or a steady pipe
        // is still delivering, only a silent item is given up.
        QObject::connect(item.get(), &ShareItemProvider::progressed, box.get(),
                         &SharedStringBox::noteProgress);
        item->loadPlainText([box](std::optional<QString> text) { box->deliver(std::move(text)); });
        while (!box->isSignalled()) {
            const int before = box->progress();
            co_await qCoro(box.get(), &SharedStringBox::stirred, wait);
            if (!box->isSignalled() && box->progress() == before)
                break;
        }
        if (box->value)
            co_return resultOf(box->value, std::nullopt);
        if (item && box->isSignalled())
            keepWeightiest(refusal, item->refusal());
    }
    co_return resultOf(std::nullopt, refusal);
}

} // namespace cadrel::app
