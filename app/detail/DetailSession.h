#pragma once

#include "core/ai/SuggestImprovementsResult.h"
#include "core/api/TransportError.h"
#include "core/store/CachedPrompt.h"
#include "core/store/WriteOpKind.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

namespace cadrel::core {
class APIClient;
class ConflictResolver;
class LibraryStore;
class LocalWrites;
class SyncEngine;
struct PromptEdit;
} // namespace cadrel::core

namespace cadrel::app {

class PromptCopier;

// The long-lived work of the detail views: local-first saves with their drain, conflict
// resolution, copy reports and the requests built outside the service client. It outlives
// every view, so a view that closes mid-way never cuts a save short; the view shows an outcome
// only if it still exists and still shows the prompt the work was started for.
class DetailSession : public QObject {
    Q_OBJECT

public:
    DetailSession(core::LibraryStore& store, core::SyncEngine& sync, core::LocalWrites& writes,
                  core::APIClient& api, core::ConflictResolver& conflicts, PromptCopier& copier,
                  QNetworkAccessManager& network, QObject* parent = nullptr);
    ~DetailSession() override;

    struct SaveOutcome {
        bool queued = false;
        // A conflict is recorded for the prompt once the drain has returned.
        bool conflict = false;
        QString error;
    };
    // Applies the edit to the prompt at once and stores it with its outbox update (one
    // transaction), then waits for the drain.
    // `madeOn`: the content stamp the edit was made on, where that is not the record's stamp now.
    QCoro::Task<SaveOutcome> save(core::CachedPromptPtr prompt, core::PromptEdit edit,
                                  std::optional<std::optional<QString>> madeOn = std::nullopt);
    // Pin or archive toggle, then drain.
    QCoro::Task<SaveOutcome> toggle(core::CachedPromptPtr prompt, core::WriteOpKind kind);

    // Queues the user's conflicted version without a content stamp (it overwrites the service's)
    // and retires the rejected update with it, then drains. False, with the conflict kept, when
    // nothing could be queued.
    QCoro::Task<bool> keepMine(core::CachedPromptPtr prompt);
    // Fetches the service's version and stores it as synced, retiring the rejected update; false
    // (nothing changed) when either step fails.
    QCoro::Task<bool> useServer(qint64 promptId);

    // Clipboard, last-use time and the service's copy count (not awaited, errors dropped).
    void copy(const core::CachedPromptPtr& prompt);

    // What a failed request shows: a sentence for the user, and the network's own words behind it
    // (for a tooltip; empty when the message is all there is).
    struct Failure {
        QString message;
        QString detail;
    };
    // The review of a prompt, or what to show instead.
    using SuggestOutcome = std::variant<core::SuggestImprovementsResult, Failure>;
    QCoro::Task<SuggestOutcome> suggest(qint64 promptId, bool force);
    // True when the service accepted the template.
    QCoro::Task<bool> saveAsTemplate(QJsonObject body);
    // The absolute address of the uploaded image, or the message to show.
    struct Uploaded {
        std::optional<QString> address;
        QString error;
        QString errorDetail;

        static Uploaded failed(const QString& error, const QString& detail = QString()) {
            return {std::nullopt, error, detail};
        }
    };
    QCoro::Task<Uploaded> uploadImage(QString path);

    // A small download (a favicon); empty on any failure.
    QCoro::Task<QByteArray> fetch(QUrl url);

    core::SyncEngine& sync() const { return m_sync; }
    core::LibraryStore& store() const { return m_store; }
    // The last error of a write the user made here (empty when the last one went through).
    QString lastError() const { return m_lastError; }

signals:
    void writeFailed(qint64 promptId, const QString& message);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        std::optional<core::TransportError> transportError;
    };
    QCoro::Task<Answer> answer(QNetworkReply* sent);
    QCoro::Task<Answer> send(QNetworkRequest request, QByteArray verb, QByteArray body);
    // Ends once no drain runs (one owed to a request follows the running one at once).
    // False when the session or the engine went away meanwhile.
    QCoro::Task<bool> drained();
    void record(qint64 promptId, const QString& error);
    bool hasConflict(qint64 promptId) const;

    core::LibraryStore& m_store;
    core::SyncEngine& m_sync;
    core::LocalWrites& m_writes;
    core::APIClient& m_api;
    core::ConflictResolver& m_conflicts;
    PromptCopier& m_copier;
    QNetworkAccessManager& m_network;
    // Requests sent through send(), aborted when the session goes.
    QList<QPointer<QNetworkReply>> m_sent;
    QString m_lastError;
};

} // namespace cadrel::app
