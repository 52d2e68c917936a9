/*
 * Does the work behind the prompt form: saving, the AI requests and the streamed sample output.
 * Results go into the shared PromptFormModel, and notify() follows a finished group of changes,
 * while signals report a save, a cancel or new output text. An edit is written through the local
 * store at once; a new prompt is created by a coroutine that may outlast the form. For that reason
 * code that resumes after a wait checks that this object still exists before it touches the model.
 */
#include "app/editor/PromptFormController.h"

#include "app/common/NewPromptFiling.h"

#include "app/common/CoroutineGuard.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/SampleOutputSource.h"
#include "app/settings/AppSettings.h"
#include "core/ai/AIServiceRequest.h"
#include "core/ai/EnrichResponse.h"
#include "core/ai/SuggestImprovementsResult.h"
#include "core/ai/TagSuggestResponse.h"
#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/FailureMessage.h"
#include "core/models/Prompt.h"
#include "core/models/TextRules.h"
#include "core/store/LibraryStore.h"
#include "core/sync/EditorStamp.h"
#include "core/sync/HandedOverCreate.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OnlineCreate.h"

namespace cadrel::app {
namespace {

using core::TextRules::trimHorizontal;

// An emptied field is handed on as none, not as an empty string.
std::optional<QString> orNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// 413 is the HTTP status for a request body larger than the server accepts.
bool isTooLarge(const core::APIError& error) {
    return error.kind() == core::APIError::Kind::serverError && error.statusCode() == 413;
}

// The message of a failed AI request; a 413 answer gets the action's own text.
QString failureText(const std::exception_ptr& failure, const QString& tooLarge) {
    try {
        // Rethrowing is how the type behind an exception_ptr is found. Other errors, and a 413
        // with an empty tooLarge, go on to the general message.
        std::rethrow_exception(failure);
    } catch (const core::APIError& error) {
        if (isTooLarge(error) && !tooLarge.isEmpty())
            return tooLarge;
    } catch (...) {
    }
    return core::failureMessage(failure);
}

// An AI request's decoded answer, or the message to show.
template <class R> struct AIOutcome {
    // askService() sets exactly one of the two, so callers can copy error as it is: none clears
    // the old message.
    std::optional<R> answer;
    std::optional<QString> error;
};

// Never throws. Holds only the long-lived request across the transfer, so it may outlive the form.
template <class R>
QCoro::Task<AIOutcome<R>> askService(core::AIServiceRequest& ai, QString path, QJsonObject body,
                                     QString tooLarge) {
    AIOutcome<R> outcome;
    try {
        // Path, body and message are by-value parameters because the coroutine's frame must own
        // them across the wait; references to a caller's temporaries would dangle.
        outcome.answer = co_await ai.post<R>(std::move(path), std::move(body));
    } catch (...) {
        outcome.error = failureText(std::current_exception(), tooLarge);
    }
    co_return outcome;
}

} // namespace

PromptFormController::PromptFormController(PromptFormModel& model, EditorServices services, QObject* parent)
    : QObject(parent), m_model(model), m_services(services) {
    // Only an edit gets a stamp, so m_openedOn may be used only where isEditing() holds, as save()
    // and saveEdit() do.
    if (m_model.isEditing())
        m_openedOn = new core::EditorStamp(m_services.writes.store(), m_model.editing(),
                                           &PromptFormModel::recordShown, this);
}

PromptFormController::~PromptFormController() {
    // Closing the form ends a running generation so nothing keeps spending the user's key.
    abortRun();
}

// ---- saving

void PromptFormController::submit() {
    m_model.attempted = true;
    // Decided before notify(), so nothing a listener does can alter it. The saving flag stops a
    // second submit while a create is still waiting. The notify() runs even when nothing is saved,
    // so the form can react to attempted.
    const bool start = m_model.canSave() && !m_model.saving;
    m_model.notify();
    if (start)
        save();
}

void PromptFormController::cancel() {
    // The run ends before the signal goes out, because a listener may close the form in answer to
    // it.
    stopGeneration();
    emit cancelled();
}

// An edit goes through without a wait and is done when the call returns; a new prompt waits for
// the service. Each path clears saving before its last notify(), or submit() would stay blocked.
QCoro::Task<> PromptFormController::save() {
    m_model.error.reset();
    m_model.errorDetail.clear();
    // Counted on each save, not each keystroke. What the service cannot hand back is never sent.
    if (m_model.tooLargeToSave()) {
        m_model.error = PromptFormModel::tooLargeMessage();
        m_model.notify();
        co_return;
    }
    m_model.saving = true;
    const QStringList tags = m_model.tagsToSave();
    if (m_model.isEditing()) {
        // A change the store refused stays in the form (the cached prompt is left as it was), with
        // the reason, so the user can save it again once there is room.
        const bool stored = saveEdit(tags);
        m_model.saving = false;
        if (!stored)
            m_model.error = m_services.writes.lastError();
        m_model.notify();
        if (stored) {
            // Comes before the saved signal: its listener may close the form, and unsaved changes
            // would hold the window open.
            m_model.markSaved();
            m_openedOn->reopen();
            emit saved(m_model.editing()->id());
        }
        co_return;
    }
    m_model.notify();

    // From here the form may close: the save keeps only the long-lived services.
    const QPointer<PromptFormController> guard(this);
    // Copied to a local because members cannot be read once the form is gone. The payload is
    // likewise built before the wait.
    NewPromptFiling* filing = m_services.filing;
    const core::OnlineCreate::Result result =
        co_await core::OnlineCreate::run(m_services.api, m_services.writes, m_model.createPayload());
    using Kind = core::OnlineCreate::Result::Kind;
    // Stands before the guard check on purpose, so a prompt created after the form closed is still
    // filed.
    if (result.kind == Kind::created && filing)
        filing->file(result.record->id);
    if (!guard)
        co_return;
    m_model.saving = false;
    // With both kinds the create is left to the outbox. The form then shows a note instead of an
    // error and stays open, as saved is emitted only for created.
    m_model.handedOver = result.kind == Kind::confirming || result.kind == Kind::queued;
    if (m_model.handedOver) {
        m_model.saveNote = result.message;
        if (!result.op.isNull())
            followHandedOver(result.op);
    } else if (result.kind == Kind::accountEnded)
        m_model.error = core::LocalWrites::accountEndedText();
    else if (result.kind == Kind::failed) {
        m_model.error = result.message;
        m_model.errorDetail = result.detail;
    }
    m_model.notify();
    if (result.kind == Kind::created) {
        m_model.markSaved();
        emit saved(result.record->id);
    }
}

// The note follows the outbox: once it made the prompt the form says so; a create the service
// refused for good is never sent again, so the form may save it once more.
void PromptFormController::followHandedOver(const QUuid& op) {
    // A child of this controller, so it stops following when the form goes.
    auto* follower = new core::HandedOverCreate(m_services.writes.store(), op, this);
    connect(follower, &core::HandedOverCreate::made, this, [this, follower] {
        m_model.saveNote = core::OnlineCreate::confirmedText();
        m_model.notify();
        // Deleted later and not at once, since the follower is still emitting the signal that runs
        // this code.
        follower->deleteLater();
    });
    connect(follower, &core::HandedOverCreate::refused, this, [this, follower](const QString& message) {
        m_model.handedOver = false;
        m_model.saveNote.reset();
        m_model.error = message;
        m_model.notify();
        follower->deleteLater();
    });
}

// Returns whether the store took the change; on false, save() reads the reason from lastError().
// Title, description, model and source address are trimmed of spaces and tabs, while the body is
// passed on as typed.
bool PromptFormController::saveEdit(const QStringList& tags) {
    const std::optional<QJsonValue> value = m_model.outputValueForSave();
    core::PromptEdit edit;
    edit.title = trimHorizontal(m_model.title);
    edit.promptDescription = orNone(trimHorizontal(m_model.description));
    // Left out, the update is refused with the reason instead of storing the empty text.
    if (!m_model.bodyUnreadable() || !m_model.promptBody.isEmpty())
        edit.promptText = m_model.promptBody;
    edit.outputTypeRaw = core::OutputTypes::rawValue(m_model.outputType);
    edit.outputJSON = value ? PromptFormModel::jsonText(*value) : std::nullopt;
    edit.tags = tags;
    edit.model = orNone(trimHorizontal(m_model.model));
    edit.sourceUrl = orNone(trimHorizontal(m_model.sourceURL));
    edit.nsfw = m_model.nsfw;
    return m_services.writes.updatePrompt(m_model.editing(), edit, m_model.editOverrides(),
                                          m_openedOn->saveStamp());
}

// ---- AI requests

QCoro::Task<> PromptFormController::fillMetadata() {
    m_model.metaFilling = true;
    m_model.metaFillError.reset();
    m_model.metaFillNote.reset();
    m_model.notify();
    // whileAlive() gives none if this object went away during the wait, and then no member may be
    // touched. The request body is built before the wait, so later typing does not change what is
    // sent.
    const std::optional<AIOutcome<core::EnrichResponse>> outcome = co_await whileAlive(
        this, askService<core::EnrichResponse>(m_services.ai, QStringLiteral("api/ai/enrich-prompt"),
                                               m_model.enrichBody(),
                                               QStringLiteral("Prompt is too long for AI metadata fill.")));
    if (!outcome)
        co_return;
    if (outcome->answer)
        m_model.applyEnrich(*outcome->answer);
    m_model.metaFillError = outcome->error;
    m_model.metaFilling = false;
    m_model.notify();
}

QCoro::Task<> PromptFormController::suggestImprovements() {
    m_model.suggesting = true;
    m_model.suggestError.reset();
    m_model.notify();
    // Copied before the wait, as the user may go on typing. The result is stored together with the
    // text it was made from, not with the text of the moment it arrives.
    const QString source = m_model.promptBody;
    const std::optional<AIOutcome<core::SuggestImprovementsResult>> outcome = co_await whileAlive(
        this, askService<core::SuggestImprovementsResult>(
                  m_services.ai, QStringLiteral("api/prompts/suggest"), m_model.suggestBody(),
                  QStringLiteral("Prompt is too long to analyze.")));
    if (!outcome)
        co_return;
    m_model.suggestError = outcome->error;
    // After a failure the earlier result and its source text stay, still matching each other.
    if (outcome->answer) {
        m_model.suggestResult = outcome->answer;
        m_model.suggestSourceText = source;
    }
    m_model.suggesting = false;
    m_model.notify();
}

QCoro::Task<> PromptFormController::suggestTags() {
    m_model.tagSuggesting = true;
    m_model.tagSuggestError.reset();
    m_model.notify();
    // The tag request has no size message of its own: a 413 shows the service's text.
    const std::optional<AIOutcome<core::TagSuggestResponse>> outcome = co_await whileAlive(
        this, askService<core::TagSuggestResponse>(m_services.ai, QStringLiteral("api/prompts/suggest-tags"),
                                                   m_model.tagSuggestBody(), QString()));
    if (!outcome)
        co_return;
    if (outcome->answer)
        m_model.tagSuggestResult = outcome->answer;
    m_model.tagSuggestError = outcome->error;
    m_model.tagSuggesting = false;
    m_model.notify();
}

// ---- sample output

bool PromptFormController::canGenerate() const {
    return m_model.canGenerate(m_services.sampleOutput.hasKey());
}

// Stops a run that is on; otherwise it starts nothing itself but asks for the setup, and
// startGeneration() begins the run.
void PromptFormController::toggleGeneration() {
    if (m_model.aiGenerating) {
        stopGeneration();
        m_model.notify();
        return;
    }
    // A model picked earlier is kept; the default only fills an empty choice.
    if (m_model.generateModel.isEmpty())
        m_model.generateModel = m_services.settings.aiDefaultModel();
    emit generateSetupRequested();
}

void PromptFormController::startGeneration() {
    // Drops an earlier run first, so m_run stands for one run at most and late signals of the old
    // one fail the comparison with m_run below.
    stopGeneration();
    m_model.outputText.clear();
    m_model.aiGenerateError.reset();
    m_model.aiGenerateErrorDetail.clear();
    m_model.aiGenerateNotice.reset();
    m_model.aiGenerating = true;
    m_model.notify();
    SampleOutputRun* run = m_services.sampleOutput.start(m_model.generateModel, m_model.promptBody, this);
    if (!run) {
        m_model.aiGenerating = false;
        m_model.aiGenerateError = QStringLiteral("Sample output generation is not available.");
        m_model.notify();
        return;
    }
    m_run = run;
    connect(run, &SampleOutputRun::textReceived, this, [this, run](const QString& text) {
        // Skips text from a run that was stopped or replaced but still had a signal on its way.
        if (m_run != run || !m_model.aiGenerating)
            return;
        // A model that never stops would grow the editor without end: the run keeps what fits
        // under the answer limit and ends there, saying so.
        const core::StreamLimits limits = m_services.sampleOutput.streamLimits();
        // If 5 characters of a 12-character piece still fit, those 5 are appended, then the run is
        // stopped and the notice set. When the whole piece fits, the handler returns before that.
        const qsizetype keep = limits.fittingPart(m_model.outputText.size(), text);
        const QString kept = keep == text.size() ? text : text.left(keep);
        if (!kept.isEmpty()) {
            m_model.outputText += kept;
            // Sends just the new part, and no notify() follows, so a long answer does not refresh
            // the whole form for each piece.
            emit outputAppended(kept);
        }
        if (keep == text.size())
            return;
        stopGeneration();
        m_model.aiGenerateNotice = outputCutMessage(limits.maxAnswerCharacters);
        m_model.notify();
    });
    // Shared by the finished and failed signals. Since it clears m_run, a second end signal of the
    // same run does nothing, and neither does one that comes after a stop.
    const auto end = [this, run](std::optional<QString> message, const QString& detail) {
        if (m_run != run)
            return;
        m_run = nullptr;
        run->deleteLater();
        m_model.aiGenerating = false;
        m_model.aiGenerateError = std::move(message);
        m_model.aiGenerateErrorDetail = detail;
        m_model.notify();
    };
    connect(run, &SampleOutputRun::finished, this, [end] { end(std::nullopt, QString()); });
    connect(run, &SampleOutputRun::failed, this,
            [end](const QString& message, const QString& detail) { end(message, detail); });
}

// Leaves notify() to the caller, so startGeneration() and the cut-off can announce the stop
// together with their other changes.
void PromptFormController::stopGeneration() {
    m_model.aiGenerating = false;
    abortRun();
}

void PromptFormController::abortRun() {
    if (SampleOutputRun* run = m_run) {
        // Cleared before abort(), so a signal sent from inside abort() no longer matches m_run and
        // is not shown as a failure.
        m_run = nullptr;
        run->abort();
        run->deleteLater();
    }
}

QString PromptFormController::outputCutMessage(qsizetype limit) {
    // %L1 writes the number with the locale's digit grouping: 200000 appears as 200,000 in US
    // English.
    return QStringLiteral("The sample output was cut off at %L1 characters, the most a generation keeps.")
        .arg(limit);
}

QCoro::Task<QList<core::AvailableModel>> PromptFormController::generateModels() {
    // Only a list with entries counts as cached. An empty one, which is also what a failed fetch
    // gives, is asked for again next time.
    if (!m_generateModels.isEmpty())
        co_return m_generateModels;
    const QPointer<PromptFormController> guard(this);
    const QList<core::AvailableModel> models = co_await m_services.sampleOutput.models();
    // The list is kept only if the form still exists, but the caller gets it either way.
    if (guard)
        m_generateModels = models;
    co_return models;
}

} // namespace cadrel::app
