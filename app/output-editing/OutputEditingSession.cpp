#include "app/output-editing/OutputEditingSession.h"

#include "core/api/APIClient.h"
#include "core/models/Prompt.h"
#include "core/store/JsonText.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwnStamps.h"
#include "core/store/PromptPayload.h"
#include "core/store/WriteOp.h"
#include "core/sync/BackgroundWriter.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/ServiceRecords.h"
#include "core/sync/SyncEngine.h"

#include <QScopeGuard>

#include <exception>

namespace cadrel::app {
namespace {

// The operations of the prompt still owed to the service, in no particular order.
QList<core::WriteOpPtr> owedOps(core::LibraryStore& store, qint64 id) {
    QList<core::WriteOpPtr> owed;
    for (const core::WriteOpPtr& op : store.writeOpsNaming(false, id)) {
        if (op->status() == core::WriteOpStatus::pending || op->status() == core::WriteOpStatus::inFlight)
            owed.append(op);
    }
    return owed;
}

// The answer to the save. With no edit queued meanwhile it replaces the cached prompt. An edit the
// user made while the save was out (queued behind it: no drain ran meanwhile) was built on a row
// without the saved output and on the stamp the save replaced; it is the user's own on top of the
// save, so the row keeps the user's version and takes the saved output and the new stamp, and so do
// the queued edits, unless an edit changed the output itself (the later choice stands).
void storeAnswer(core::LibraryStore& store, const core::Prompt& answer, const QJsonObject& sent,
                 const std::pair<QString, std::optional<QString>>& outputBefore,
                 const std::optional<QString>& sentOn) {
    const QList<core::WriteOpPtr> behind = owedOps(store, answer.id);
    if (behind.isEmpty()) {
        core::ServiceRecords(store).storeChosen(answer);
        return;
    }
    const auto outputKey = QStringLiteral("output");
    const auto typeKey = QStringLiteral("outputType");
    if (const core::CachedPromptPtr row = store.prompt(answer.id);
        row && std::pair(row->outputTypeRaw(), row->outputJSON()) == outputBefore) {
        core::CachedPrompt saved{core::CachedPrompt::Attributes{}};
        saved.apply(answer);
        row->setOutputTypeRaw(saved.outputTypeRaw());
        row->setOutputJSON(saved.outputJSON());
    }
    core::ServiceRecords(store).storePrompt(answer, core::ServiceRecords::WhileHeld::serviceFieldsAndStamp);
    const std::optional<QJsonValue> valueBefore =
        outputBefore.second ? core::JsonText::readValue(*outputBefore.second) : QJsonValue(QJsonValue::Null);
    for (const core::WriteOpPtr& op : behind) {
        if (!core::WriteOpKinds::sendsAsPromptUpdate(op->kind()))
            continue;
        if (sentOn && answer.contentUpdatedAt && op->lastSeenContentUpdatedAt() == sentOn)
            op->setLastSeenContentUpdatedAt(answer.contentUpdatedAt);
        QJsonObject payload = op->payload();
        if (valueBefore && payload.value(outputKey) == *valueBefore &&
            payload.value(typeKey) == QJsonValue(outputBefore.first)) {
            payload.insert(outputKey, sent.value(outputKey));
            payload.insert(typeKey, sent.value(typeKey));
            op->setPayloadJSON(core::JsonText::writeObject(payload));
        }
    }
    store.saveOpUpdate();
}

} // namespace

OutputEditingSession::OutputEditingSession(core::APIClient& api, core::LocalWrites& writes,
                                           QNetworkAccessManager& network, QObject* parent)
    : QObject(parent), m_api(api), m_writes(writes), m_network(network) {}

QJsonObject OutputEditingSession::payload(const core::CachedPrompt& prompt, core::OutputType type,
                                          const std::optional<QJsonValue>& value) {
    const QJsonObject overrides{{QStringLiteral("output"), value.value_or(QJsonValue(QJsonValue::Null))},
                                {QStringLiteral("outputType"), core::OutputTypes::rawValue(type)}};
    // The stored output is replaced, so an unreadable stored text does not matter here.
    return core::PromptPayload::full(prompt, overrides).value_or(overrides);
}

QString OutputEditingSession::earlierChangesOwedText(const core::SyncEngine& sync) {
    QString text = QStringLiteral(
        "Earlier changes to this prompt haven't reached the service yet. Save again once they have.");
    if (!sync.lastError().isEmpty())
        text += QLatin1Char('\n') + sync.lastError();
    return text;
}

QCoro::Task<std::optional<QString>> OutputEditingSession::save(core::CachedPromptPtr prompt,
                                                               core::OutputType type,
                                                               std::optional<QJsonValue> value,
                                                               MadeOn madeOnNow) {
    const qint64 id = prompt->id();
    const core::BackgroundWriter writer = m_writes.backgroundWriter();
    core::SyncEngine& sync = m_writes.sync();
    core::LibraryStore& store = m_writes.store();
    // The service takes the user's changes of the prompt in the order made: the edits queued before
    // this save go first, or a save overtaking them would be replaced by them (they carry the
    // output they were made with) or have them refused as a change made elsewhere.
    try {
        while (sync.isDraining())
            co_await sync.drainSettled();
        if (!owedOps(store, id).isEmpty()) {
            sync.requestDrain();
            while (sync.isDraining())
                co_await sync.drainSettled();
        }
        if (writer.ended())
            co_return core::LocalWrites::accountEndedText();
        if (!owedOps(store, id).isEmpty())
            co_return earlierChangesOwedText(sync);
        if (const core::CachedPromptPtr row = store.prompt(id))
            prompt = row;
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
    const std::pair outputBefore{prompt->outputTypeRaw(), prompt->outputJSON()};
    // Asked only now: the user's own edits that just went moved the stamp the save goes out on.
    const std::optional<QString> madeOn = madeOnNow();
    const QJsonObject body = payload(*prompt, type, value);
    // No drain starts while the request is out: an edit made meanwhile goes after it, on its answer.
    sync.holdDrains();
    auto release = qScopeGuard([&sync] { sync.releaseDrains(); });
    std::optional<core::Prompt> answer;
    try {
        answer = co_await m_api.updatePrompt(id, body, madeOn);
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
    // Through the writer of the account that saved: once it ended, the store is someone else's.
    if (!writer.record([&] {
            // Taken on the stamp it was sent on: the service's new stamp covers this save only, so
            // editors open on the prompt take it as the user's own.
            if (madeOn && answer->contentUpdatedAt)
                core::OwnStamps::of(store).moved(id, *madeOn, *answer->contentUpdatedAt);
            storeAnswer(store, *answer, body, outputBefore, madeOn);
        }))
        co_return m_writes.lastError();
    co_return std::nullopt;
}

QCoro::Task<ImageUploader::Outcome> OutputEditingSession::upload(QByteArray data, QString filename) {
    co_return co_await ImageUploader::upload(std::move(data), std::move(filename), m_api, m_network);
}

core::LibraryStore& OutputEditingSession::store() const {
    return m_writes.store();
}

QUrl OutputEditingSession::baseURL() const {
    return m_api.getBaseURL();
}

} // namespace cadrel::app
