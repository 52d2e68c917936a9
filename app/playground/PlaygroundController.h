#pragma once

#include "app/playground/PlaygroundServices.h"
#include "core/openrouter/KeyCheckResult.h"
#include "core/store/CachedPrompt.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace cadrel::core {
class OpenRouterStream;
}

namespace cadrel::app {

class PlaygroundModel;

// What the Playground does, kept apart from its panes and alive as long as the library window:
// runs (each with its own generation, so a stopped run's late events never reach the next one;
// Stop aborts the request), the run history, loading a library prompt on request (a request that
// arrives while the Playground is not on screen waits until it is), the model list, the key and
// Save as Sample.
class PlaygroundController : public QObject {
    Q_OBJECT

public:
    PlaygroundController(PlaygroundModel& model, PlaygroundServices services, QObject* parent = nullptr);
    ~PlaygroundController() override;

    PlaygroundModel& model() const { return m_model; }
    const PlaygroundServices& services() const { return m_services; }

    // Starts a run, or stops the one that is going.
    void run();
    void stop();

    // The stored key ("" when none), from memory after the first read.
    QString apiKey() const;
    // Whether a key is stored, as far as known without reading the keyring: a view asks this while
    // it is built or refreshed, since the keyring's read waits for its answer in an event loop of
    // its own, where the view (being built) may be deleted. The first ask queues the read, and
    // apiKeyChanged follows it.
    bool hasKnownApiKey();
    // Trims the draft; a blank draft stores nothing. True when a key was stored.
    bool saveKey(const QString& draft);
    void removeKey();
    bool isTestingKey() const { return m_testingKey; }
    QCoro::Task<> testKey();
    // The message the key test shows for a result.
    static QString keyTestMessage(const core::KeyCheckResult& result);

    // Failures leave the model's list as it was.
    QCoro::Task<> loadModels(bool force);

    // The Playground pane came on screen or left it; a pending load request is applied on screen.
    void setPaneVisible(bool visible);
    void requestLoad(qint64 promptID);
    std::optional<qint64> pendingLoad() const { return m_pendingLoad; }

    // The session ended: a run going ends unrecorded, a waiting load is dropped and the model is
    // emptied, so the next person finds nothing of the account on screen.
    void closeForSignedOut();
    // As closeForSignedOut(), and the run history is deleted: the account is gone from here (the
    // user signed out, or another account signs in).
    void forgetAccount();

    // The response text as the loaded prompt's sample output, through the local-first write path.
    void saveAsSample();
    // The text stored in the cache for a sample: one JSON string value.
    static QString sampleOutputJSON(const QString& responseText);
    // What a run cut off at the answer limit says.
    static QString answerCutMessage(qsizetype limit);

signals:
    void apiKeyChanged();
    void testingKeyChanged(bool testing);
    // detail: the network's own words when OpenRouter could not be asked.
    void keyTested(bool valid, const QString& message, const QString& detail);

private:
    void loadRequested(const QVariantMap& userInfo);
    void loadPrompt(qint64 promptID);
    // The cached prompt with that id unless it is in the trash; throws StoreError.
    core::CachedPromptPtr livePrompt(qint64 promptID) const;
    void finishRun(quint64 generation, const std::optional<QString>& failure,
                   const QString& detail = QString());
    void receiveText(quint64 generation, const QString& text);

    PlaygroundModel& m_model;
    PlaygroundServices m_services;
    quint64 m_generation = 0;
    quint64 m_activeRun = 0;
    QPointer<core::OpenRouterStream> m_stream;
    bool m_testingKey = false;
    bool m_paneVisible = false;
    std::optional<qint64> m_pendingLoad;
    bool m_keyReadQueued = false;
};

} // namespace cadrel::app
