#pragma once

#include "app/ai/AIServices.h"
#include "core/ai/AIServiceRequest.h"
#include "core/api/FailureMessage.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <variant>

namespace cadrel::app {

// The AI tools' service work as outcomes that never throw: the decoded answer or the created
// prompt's id, else the failure's text as the user sees it. Everything runs on the long-lived
// services, so it completes even when the view that started it has gone.
struct AIToolRun {
    template <class R> using Outcome = std::variant<R, QString>;

    template <class R>
    static QCoro::Task<Outcome<R>> post(core::AIServiceRequest& ai, QString path, QJsonObject body) {
        try {
            co_return Outcome<R>(std::in_place_index<0>,
                                 co_await ai.post<R>(std::move(path), std::move(body)));
        } catch (...) {
            co_return Outcome<R>(std::in_place_index<1>, core::failureMessage(std::current_exception()));
        }
    }

    // Creates the prompt on the service and caches the answer as synced; nothing goes to the
    // outbox. A failed cache write is reported although the prompt now exists on the service
    // (the next pull brings it).
    static QCoro::Task<Outcome<qint64>> createAndCache(AIServices services, QJsonObject payload);
    // Whether a create's message says the sync engine finishes it (its answer was lost, or it waits
    // behind earlier creates): it must not be created again.
    static bool isHandedOver(const QString& message);
};

} // namespace cadrel::app
