#pragma once

#include "share-extension/ShareItemProvider.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace cadrel::app {

// Picks the shared text: the first plain text that an item delivers in time. Items are asked in
// order; an item that offers no plain text is skipped, and one that offers it gets up to
// `waitPerItem` to deliver a string before the next is tried. The event loop keeps running
// meanwhile, so the sheet stays responsive.
class SharedTextReader {
public:
    static constexpr std::chrono::milliseconds waitPerItem{1500};

    static QCoro::Task<std::optional<QString>> read(QList<QPointer<ShareItemProvider>> items,
                                                    std::chrono::milliseconds wait = waitPerItem);
};

} // namespace cadrel::app
