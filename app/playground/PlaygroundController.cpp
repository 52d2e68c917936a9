/*
 * Drives one streamed model run at a time, along with the API key, the model list and the prompts
 * loaded into the Playground. run() gives each run a number that its stream's callbacks carry;
 * m_activeRun holds the number of the run that may still change the model, or 0 for none, so late
 * signals from an ended run are dropped. Success, failure, the length limit and Stop all end in
 * finishRun(), while signing out drops the run without a history entry. Prompts requested from
 * elsewhere wait in m_pendingLoad until the pane is visible.
 */
#include "app/playground/PlaygroundController.h"

#include "app/common/AppNotifications.h"
#include "app/playground/PlaygroundHistoryStore.h"
#include "app/playground/PlaygroundModel.h"
#include "app/playground/PlaygroundNotifications.h"
#include "app/playground/PlaygroundNumbers.h"
#include "core/api/NotificationCenter.h"
#include "core/openrouter/ModelCatalog.h"
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/OpenRouterKey.h"
#include "core/openrouter/OpenRouterStream.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/sync/LocalWrites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace cadrel::app {
namespace {

QDateTime now() {
    return QDateTime::currentDateTimeUtc();
}

} // namespace

PlaygroundController::PlaygroundController(PlaygroundModel& model, PlaygroundServices services,
                                           QObject* parent)
    : QObject(parent), m_model(model), m_services(std::move(services)) {
    connect(&m_services.key, &core::OpenRouterKey::changed, this, &PlaygroundController::apiKeyChanged);
    AppNotifications::observe(this, [this](AppNotification notification, const QVariantMap& userInfo) {
        if (notification == AppNotification::loadPromptIntoPlayground)
            loadRequested(userInfo);
    });
}

PlaygroundController::~PlaygroundController() {
    // The stream is stopped at once, so the request does not go on while the object is torn down.
    if (m_stream)
        m_stream->abort();
}

// Works as a toggle: called during a run, it stops that run and starts nothing. Otherwise the old
// response is cleared before the new start time and running state are set.
void PlaygroundController::run() {
    if (m_model.isRunning()) {
        stop();
        return;
    }
    m_model.clearResponse();
    m_model.setStartedAt(now());
    m_model.setRunning(true);

    // A parameter the chosen model does not support is left out as nullopt, rather than sent with
    // a default.
    const std::optional<double> temperature =
        m_model.supports(QStringLiteral("temperature")) ? std::optional(m_model.temperature()) : std::nullopt;
    const std::optional<qint64> maxTokens =
        m_model.supports(QStringLiteral("max_tokens"))
            ? std::optional(PlaygroundNumbers::toInteger(m_model.maxTokens()))
            : std::nullopt;
    const bool isImageModel = core::OpenRouterClient::isImageModel(m_model.model());

    // The number is fixed before the stream exists and captured by value below. A signal from run
    // 1 that arrives during run 2 still carries 1 and fails the comparison with m_activeRun.
    const quint64 generation = ++m_generation;
    m_activeRun = generation;
    core::OpenRouterStream* stream = m_services.openRouter.stream(
        apiKey(), m_model.model(), m_model.composedMessage(), temperature, maxTokens, isImageModel, this);
    m_stream = stream;
    connect(stream, &core::OpenRouterStream::textReceived, this,
            [this, generation](const QString& text) { receiveText(generation, text); });
    connect(stream, &core::OpenRouterStream::imageReceived, this,
            [this, generation](const core::GeneratedImage& image) {
                if (m_activeRun == generation)
                    m_model.appendResponseImage(image);
            });
    connect(stream, &core::OpenRouterStream::finished, this,
            [this, generation] { finishRun(generation, std::nullopt); });
    connect(stream, &core::OpenRouterStream::failed, this,
            [this, generation](const QString& message, const QString& detail) {
                finishRun(generation, message, detail);
            });
}

// Appends a piece of the answer while the total stays within the stream limits. The piece that
// crosses the limit is shortened, and the run then ends as a success with a notice.
void PlaygroundController::receiveText(quint64 generation, const QString& text) {
    if (m_activeRun != generation)
        return;
    const core::StreamLimits& limits = m_services.openRouter.streamLimits();
    const qsizetype keep = limits.fittingPart(m_model.responseText().size(), text);
    if (keep == text.size()) {
        m_model.appendResponseText(text);
        return;
    }
    // An answer past the limit ends the run with what fits; the history then keeps a bounded
    // answer too.
    m_model.appendResponseText(text.left(keep));
    // This clears m_activeRun, so further pieces from the same stream are ignored. The notice is
    // set afterwards, on the finished run.
    finishRun(generation, std::nullopt);
    m_model.setNotice(answerCutMessage(limits.maxAnswerCharacters));
}

QString PlaygroundController::answerCutMessage(qsizetype limit) {
    return QStringLiteral("The response was cut off at %L1 characters, the most a Playground run keeps.")
        .arg(limit);
}

void PlaygroundController::stop() {
    m_model.setRunning(false);
    // The run ends now with what has arrived; the request is cancelled.
    finishRun(m_activeRun, std::nullopt);
}

// Ends the given run exactly once: a second call for it, or one with 0, returns at the first
// check. Without a failure, any text or image that arrived goes into the history, which is how a
// stopped run keeps its partial answer; a run that produced nothing leaves no entry.
void PlaygroundController::finishRun(quint64 generation, const std::optional<QString>& failure,
                                     const QString& detail) {
    if (generation == 0 || generation != m_activeRun)
        return;
    // Cleared before abort(), so that a signal the abort sets off finds no active run and cannot
    // enter here again.
    m_activeRun = 0;
    if (m_stream) {
        m_stream->abort();
        // This can be running inside one of the stream's own signals, so the stream must outlive
        // the call; deleteLater() frees it from the event loop.
        m_stream->deleteLater();
        m_stream = nullptr;
    }
    if (failure) {
        m_model.setError(failure, detail);
    } else if (!m_model.responseText().isEmpty() || !m_model.responseImages().isEmpty()) {
        // The end time has to be in the model before makeHistoryEntry() builds the entry from it.
        m_model.setCompletedAt(now());
        // The history is one document of up to 20 whole answers, read and written whole: that is
        // done on the store's writer, so Stop at the end of a long answer does not wait for it.
        // The popover hears of the entry once it is in the file.
        m_services.history.appendLater(m_model.makeHistoryEntry()).then(this, [] {
            core::NotificationCenter::instance().post(PlaygroundNotifications::historyChanged);
        });
    }
    m_model.setRunning(false);
    m_model.setCompletedAt(now());
}

// The run is closed first, so it can add nothing more to the history that is about to be cleared.
void PlaygroundController::forgetAccount() {
    closeForSignedOut();
    // Waits for the entries still being written, so none lands after the file is gone.
    m_services.history.clear();
    core::NotificationCenter::instance().post(PlaygroundNotifications::historyChanged);
}

void PlaygroundController::closeForSignedOut() {
    // Bypasses finishRun() on purpose of state: with the number cleared, the partial answer is
    // neither stored nor shown, and the model is reset.
    m_activeRun = 0;
    if (m_stream) {
        m_stream->abort();
        m_stream->deleteLater();
        m_stream = nullptr;
    }
    m_pendingLoad.reset();
    m_model.setRunning(false);
    m_model.reset();
}

QString PlaygroundController::apiKey() const {
    return m_services.key.key();
}

// Answers from what is known at the moment and does not wait for the key store. While the key has
// not been read it returns false and queues a read, whose result reaches the listeners through
// apiKeyChanged.
bool PlaygroundController::hasKnownApiKey() {
    const std::optional<QString>& known = m_services.key.knownKey();
    if (!known && !m_keyReadQueued) {
        // Repeated calls before the event loop turns share one queued read.
        m_keyReadQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_keyReadQueued = false;
            // The key may have become known in the meantime, for example by a save, and then needs
            // no read.
            if (!m_services.key.knownKey())
                m_services.key.refresh();
        });
    }
    return known && !known->isEmpty();
}

// Surrounding white space, common in pasted keys, is removed. A draft that is blank after that
// returns false and leaves the stored key alone.
bool PlaygroundController::saveKey(const QString& draft) {
    const QString key = draft.trimmed();
    if (key.isEmpty())
        return false;
    m_services.key.save(key);
    return true;
}

void PlaygroundController::removeKey() {
    m_services.key.remove();
}

// Builds the text shown after a key test. Label and credits appear on separate lines when they are
// present: a remaining value of 1.5 reads "Credits remaining: $1.50". A valid key with neither
// gets a plain confirmation.
QString PlaygroundController::keyTestMessage(const core::KeyCheckResult& result) {
    if (!result.valid)
        return result.message.value_or(QStringLiteral("OpenRouter did not recognize this key."));
    QStringList lines;
    if (result.label && !result.label->isEmpty())
        lines << QStringLiteral("Label: ") + *result.label;
    if (result.remaining)
        lines << QString::asprintf("Credits remaining: $%.2f", *result.remaining);
    if (lines.isEmpty())
        return QStringLiteral("OpenRouter recognized this key.");
    return lines.join(u'\n');
}

// One test runs at a time; a call during a test returns without emitting anything.
QCoro::Task<> PlaygroundController::testKey() {
    if (m_testingKey)
        co_return;
    QPointer<PlaygroundController> self(this);
    m_testingKey = true;
    emit testingKeyChanged(true);
    const core::KeyCheckResult result = co_await m_services.openRouter.checkKey(apiKey());
    // The controller can be destroyed while the reply is awaited, so no member may be touched
    // before this check.
    if (!self)
        co_return;
    m_testingKey = false;
    emit testingKeyChanged(false);
    emit keyTested(result.valid, keyTestMessage(result), result.detail);
}

QCoro::Task<> PlaygroundController::loadModels(bool force) {
    QPointer<PlaygroundController> self(this);
    try {
        QList<core::AvailableModel> models = co_await m_services.catalog.fetch(force);
        // The same guard as in testKey(): the fetch can outlive the controller.
        if (self)
            m_model.setAvailableModels(models);
    } catch (const std::exception&) {
        // The picker keeps what it had; a model list that cannot be fetched is not worth a message.
    }
}

void PlaygroundController::loadRequested(const QVariantMap& userInfo) {
    // Only a number names a prompt; anything else is ignored.
    const QVariant object = userInfo.value(AppNotifications::objectKey);
    const int type = object.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt &&
        type != QMetaType::ULongLong)
        return;
    if (const std::optional<qint64> id = AppNotifications::promptId(userInfo))
        requestLoad(*id);
}

// Remembers one prompt, so a later request replaces an earlier one that is still waiting. If the
// pane is already visible, setPaneVisible() is called again to load it at once.
void PlaygroundController::requestLoad(qint64 promptID) {
    m_pendingLoad = promptID;
    if (m_paneVisible)
        setPaneVisible(true);
}

void PlaygroundController::setPaneVisible(bool visible) {
    m_paneVisible = visible;
    if (!visible || !m_pendingLoad)
        return;
    const qint64 id = *m_pendingLoad;
    // Taken out before loading, so the prompt is loaded once and showing the pane again does not
    // overwrite later edits.
    m_pendingLoad.reset();
    loadPrompt(id);
}

void PlaygroundController::loadPrompt(qint64 promptID) {
    try {
        if (const core::CachedPromptPtr prompt = livePrompt(promptID))
            m_model.load(*prompt);
    } catch (const core::StoreError&) {
        // A library that cannot be read leaves the Playground as it is.
    }
}

// Treats a prompt in the trash like a missing one: both give null. Store errors pass through to
// the callers, which catch them.
core::CachedPromptPtr PlaygroundController::livePrompt(qint64 promptID) const {
    core::CachedPromptPtr prompt = m_services.writes.store().prompt(promptID);
    return prompt && !prompt->isSoftDeleted() ? prompt : nullptr;
}

void PlaygroundController::saveAsSample() {
    const std::optional<qint64> promptID = m_model.loadedPromptID();
    if (!promptID)
        return;
    core::CachedPromptPtr prompt;
    try {
        // The prompt is read again from the store, as it may have changed or gone since it was
        // loaded into the model.
        prompt = livePrompt(*promptID);
    } catch (const core::StoreError&) {
        return;
    }
    // A prompt trashed or removed since it was loaded keeps the button as it was.
    if (!prompt)
        return;
    core::PromptEdit edit;
    edit.outputJSON = std::optional<QString>(sampleOutputJSON(m_model.responseText()));
    // "Saved" only once the change and its outbox operation are stored.
    if (m_services.writes.updatePrompt(prompt, edit))
        m_model.setResponseSaved(true);
}

QString PlaygroundController::sampleOutputJSON(const QString& responseText) {
    // A one-element array is the portable way to get a string fragment written with its escapes.
    const QByteArray array = QJsonDocument(QJsonArray{responseText}).toJson(QJsonDocument::Compact);
    // Removes the two brackets. The text a"b is written as ["a\"b"], 8 bytes, and the 6 bytes from
    // index 1 are the quoted string "a\"b". An empty response gives "", which is still valid JSON.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace cadrel::app
