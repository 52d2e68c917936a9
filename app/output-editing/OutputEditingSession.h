#pragma once

#include "app/output-editing/ImageUploader.h"
#include "core/models/OutputType.h"
#include "core/store/CachedPrompt.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace cadrel::core {
class APIClient;
class LibraryStore;
class LocalWrites;
class SyncEngine;
} // namespace cadrel::core

namespace cadrel::app {

// The long-lived work of sample output editing, owned by the root so a save or an upload finishes
// even when the view that started it is gone: the online save of a sample output and image uploads.
class OutputEditingSession : public QObject {
    Q_OBJECT
public:
    OutputEditingSession(core::APIClient& api, core::LocalWrites& writes, QNetworkAccessManager& network,
                         QObject* parent = nullptr);

    // The update body: the prompt's full payload with the new "output" (null when absent) and
    // "outputType".
    static QJsonObject payload(const core::CachedPrompt& prompt, core::OutputType type,
                               const std::optional<QJsonValue>& value);

    // The stamp a save goes out on (the open editor's, core::EditorStamp), asked once the earlier
    // changes have gone.
    using MadeOn = std::function<std::optional<QString>()>;

    // Sends the whole prompt with its new sample output and stores only what the service answers.
    // Nothing is queued or retried. The user's edits of the prompt still owed to the service go
    // first (the save waits for them, and is refused while they cannot go); edits made while the
    // save is out wait for its answer and follow it. Sent on `madeOnNow`'s stamp, so that another
    // device's change of the output under the open editor is refused by the service instead of
    // being overwritten unseen, and the user's own changes never are.
    // The message to show when it failed.
    QCoro::Task<std::optional<QString>> save(core::CachedPromptPtr prompt, core::OutputType type,
                                             std::optional<QJsonValue> value, MadeOn madeOnNow);
    // Why a save did not leave: earlier changes of the prompt are still owed.
    static QString earlierChangesOwedText(const core::SyncEngine& sync);

    QCoro::Task<ImageUploader::Outcome> upload(QByteArray data, QString filename);
    QUrl baseURL() const;
    core::LibraryStore& store() const;

private:
    core::APIClient& m_api;
    core::LocalWrites& m_writes;
    QNetworkAccessManager& m_network;
};

} // namespace cadrel::app
