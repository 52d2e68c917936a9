/*
 * Finds the prompt in the local store by its id, then changes the cached copy and queues an update
 * for it inside one store transaction. The same response text goes out in two forms: a JSON
 * fragment with quotes in the cache, and a plain string value in the queued payload. The drain
 * callback runs only when that transaction has ended without a StoreError.
 */
#include "app/playground/PlaygroundSampleWriter.h"

#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/sync/WriteOp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace cadrel::app {

PlaygroundSampleWriter::PlaygroundSampleWriter(core::LibraryStore& store, std::function<void()> requestDrain)
    : m_store(store), m_requestDrain(std::move(requestDrain)) {}

QString PlaygroundSampleWriter::outputJSON(const QString& responseText) {
    // A one-element array is the portable way to get a string fragment written with its escapes.
    QByteArray array = QJsonDocument(QJsonArray{responseText}).toJson(QJsonDocument::Compact);
    // Dropping the first and last byte removes the brackets: for the text hi the array is the 6
    // bytes ["hi"], and the middle 4 are "hi" with its quotes. An empty response leaves a pair of
    // quotes, not an empty string.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

PlaygroundSampleWriter::Outcome PlaygroundSampleWriter::saveSample(qint64 promptID,
                                                                   const QString& responseText) {
    core::CachedPromptPtr prompt;
    try {
        for (const core::CachedPromptPtr& candidate : m_store.allPrompts(false)) {
            if (candidate->id() == promptID) {
                prompt = candidate;
                break;
            }
        }
    } catch (const core::StoreError&) {
        return Outcome::failed;
    }
    if (!prompt)
        return Outcome::promptMissing;

    try {
        m_store.transaction([&] {
            prompt->setOutputJSON(outputJSON(responseText));
            prompt->setLocalModifiedAt(QDateTime::currentDateTimeUtc());
            prompt->setSyncState(core::SyncState::pendingUpdate);
            const QJsonObject override{{"output", responseText}};
            const std::optional<core::Prompt> record = prompt->toAPIPrompt();
            // A prompt with no API form still gets its update queued, carrying just the output.
            const QJsonObject payload = record ? record->fullPayload(override) : override;
            m_store.insert(std::make_shared<core::WriteOp>(QUuid::createUuid(),
                                                           core::WriteOpKind::promptUpdate, promptID, payload,
                                                           prompt->contentUpdatedAt()));
        });
    } catch (const core::StoreError& error) {
        qWarning("Playground: saving a sample output failed: %s", qPrintable(error.message()));
        return Outcome::failed;
    }
    m_requestDrain();
    return Outcome::saved;
}

} // namespace cadrel::app
