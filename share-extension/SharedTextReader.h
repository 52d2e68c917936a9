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
// `waitPerItem` to deliver a string before the next is tried, counted again from each report of
// progress (a large file or a steady pipe is never cut off). The event loop keeps running
// meanwhile, so the sheet stays responsive.
class SharedTextReader {
public:
    static constexpr std::chrono::milliseconds waitPerItem{1500};

    static inline const QString noTextMessage = QStringLiteral("No text was shared.");
    static inline const QString notTextMessage = QStringLiteral("The shared data is not text.");
    static inline const QString tooLargeMessage =
        QStringLiteral("The text is too large to save as a prompt.");

    struct Result {
        std::optional<QString> text;
        // Why there is nothing to save (no text, or an empty one), in the user's words: the
        // weightiest reason any item gave (too large, then not text), else that nothing came.
        std::optional<QString> problem;
    };

    static QCoro::Task<Result> read(QList<QPointer<ShareItemProvider>> items,
                                    std::chrono::milliseconds wait = waitPerItem);
};

} // namespace cadrel::app
