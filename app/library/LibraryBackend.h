#pragma once

#include "core/models/Prompt.h"
#include "core/sync/OnlineCreate.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace cadrel::app {

// What the library window needs of the service client and the sign-in session beyond the sync
// engine. The application binds it to those services; the work it starts belongs to them and goes
// on when the window closes. Tests bind it to doubles.
class LibraryBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Absent when the service could not be asked or refused.
    virtual QCoro::Task<std::optional<QList<core::Prompt>>> collectionPrompts(qint64 collectionId) = 0;
    // Creates the prompt on the service at once under the drain's rules (core::OnlineCreate): it
    // is stored through `writes`, tied to the account that asked.
    virtual QCoro::Task<core::OnlineCreate::Result> createPrompt(core::LocalWrites& writes,
                                                                 QJsonObject payload) = 0;
    // Stops syncing, clears the local store (whole or not at all), then ends the session.
    virtual QCoro::Task<> signOut() = 0;
};

} // namespace cadrel::app
