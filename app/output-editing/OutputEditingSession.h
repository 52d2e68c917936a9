#pragma once

#include "app/output-editing/ImageUploader.h"
#include "core/models/OutputType.h"
#include "core/store/CachedPrompt.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace cadrel::core {
class APIClient;
class LibraryStore;
} // namespace cadrel::core

namespace cadrel::app {

// The long-lived work of sample output editing, owned by the root so a save or an upload finishes
// even when the view that started it is gone: the online save of a sample output and image uploads.
class OutputEditingSession : public QObject {
    Q_OBJECT
public:
    OutputEditingSession(core::APIClient& api, core::LibraryStore& store, QNetworkAccessManager& network,
                         QObject* parent = nullptr);

    // The update body: the prompt's full payload with the new "output" (null when absent) and
    // "outputType".
    static QJsonObject payload(const core::CachedPrompt& prompt, core::OutputType type,
                               const std::optional<QJsonValue>& value);

    // Sends the whole prompt with its new sample output (If-Unmodified-Since: `madeOn`, the content
    // time the edit was made on) and stores only what the service answers. Nothing is queued or
    // retried. The message to show when it failed.
    QCoro::Task<std::optional<QString>> save(core::CachedPromptPtr prompt, core::OutputType type,
                                             std::optional<QJsonValue> value, std::optional<QString> madeOn);

    QCoro::Task<ImageUploader::Outcome> upload(QByteArray data, QString filename);
    QUrl baseURL() const;
    core::LibraryStore& store() const { return m_store; }

private:
    core::APIClient& m_api;
    core::LibraryStore& m_store;
    QNetworkAccessManager& m_network;
};

} // namespace cadrel::app
