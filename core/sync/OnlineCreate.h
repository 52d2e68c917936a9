#pragma once

#include "core/models/Prompt.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace cadrel::core {

class APIClient;
class LocalWrites;

// Creates a prompt on the service at once (the editor's new prompt, a duplicate, a saved
// selection, a Playground run, a drafted prompt, a template) under the drain's rules, so a lost
// answer never leads to a second copy:
// - the create leaves only while the outbox owes no create of its own and no drain runs (held
//   while it is out), so the service makes its copies in the outbox's order; otherwise it is
//   queued in the outbox behind them;
// - before it leaves it is in the outbox in flight, as the drain marks its own sends (on the disk
//   first), and its answer is stored with the operation's removal: an answer lost after the
//   request left (a dropped connection, a time-out, a 2xx that cannot be read) or a stop of the
//   program meanwhile leaves it to the drain, which waits out the service's time-out, looks for the
//   copy it made and adopts it, or sends it once more; a create that never reached the service
//   (refused, or no connection) is taken back out;
// - everything it writes goes through a writer of the account that asked: an answer arriving
//   after that account ended here is not stored.
// Never throws. Holds only the services given, which outlive it.
class OnlineCreate {
public:
    struct Result {
        enum class Kind {
            // The service made it: `record` is stored.
            created,
            // Its answer was lost, or could not be stored (`detail` says why): the outbox confirms
            // it (the drain adopts the service's copy or sends it again); it appears in the
            // library once confirmed.
            confirming,
            // Queued in the outbox behind earlier creates; it appears once sent.
            queued,
            // Not made: `message` says why (and `detail` the technical words, if any).
            failed,
            // The account that asked is no longer signed in here: nothing was stored.
            accountEnded,
        };
        Kind kind = Kind::failed;
        std::optional<Prompt> record;
        QString message;
        QString detail;
        // confirming, queued: the outbox's operation that carries it on (HandedOverCreate follows
        // it).
        QUuid op;

        // Whether the prompt is (or will be) on the service: a Save must not be offered again.
        bool saved() const {
            return kind == Kind::created || kind == Kind::confirming || kind == Kind::queued;
        }
    };

    // What the user is told while a create is being confirmed, or waits behind earlier ones, and
    // once the outbox made it.
    static QString confirmingText();
    static QString queuedText();
    static QString confirmedText();

    // alongside: work committed in the transaction that enters the create in the outbox (or queues
    // it); takenBack: work committed in the one that takes a create that never reached the service
    // back out. So what alongside did stands exactly when the create will be made, across a stop
    // of the program at any moment.
    static QCoro::Task<Result> run(APIClient& api, LocalWrites& writes, QJsonObject payload,
                                   std::function<void()> alongside = {},
                                   std::function<void()> takenBack = {});
};

} // namespace cadrel::core
