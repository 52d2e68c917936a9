/*
 * Holds the messages, model settings and last response of a Playground and tells its listeners
 * when they change. A run starts from the composed message, then streams text and images in
 * through the append calls, with dates, error and notice set beside them. Loading a prompt,
 * restoring a past run or resetting replaces many fields at once and notifies once at the end, so
 * listeners never see a half-filled state. A copy of both messages as they were opened is kept to
 * tell typed text from loaded text. Finished runs leave as history entries and can come back
 * through restore.
 */
#include "app/playground/PlaygroundModel.h"

#include "app/playground/PlaygroundNumbers.h"
#include "core/models/TextRules.h"
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/StrictBase64.h"
#include "core/store/CachedPrompt.h"

namespace cadrel::app {
namespace {

QDateTime now() {
    return QDateTime::currentDateTimeUtc();
}

// With "Hello" opened, "Hello!" counts as typed, but a message emptied or left with only spaces
// does not: there is nothing in it to lose.
bool typed(const QString& text, const QString& opened) {
    return text != opened && !PlaygroundModel::isBlank(text);
}

} // namespace

const QStringList& PlaygroundModel::tunableParameters() {
    static const QStringList parameters{
        "temperature",      "top_p", "top_k", "max_tokens",        "frequency_penalty",
        "presence_penalty", "min_p", "top_a", "repetition_penalty"};
    return parameters;
}

PlaygroundModel::PlaygroundModel(QObject* parent) : QObject(parent) {}

// Compares first, then stores, then notifies, so a listener that writes the same value back ends
// the round instead of looping.
template <class T> void PlaygroundModel::assign(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    emit changed();
}

void PlaygroundModel::setSystemMessage(const QString& value) {
    assign(m_systemMessage, value);
}
void PlaygroundModel::setUserMessage(const QString& value) {
    assign(m_userMessage, value);
}
void PlaygroundModel::setModel(const QString& value) {
    assign(m_model, value);
}
void PlaygroundModel::setTemperature(double value) {
    assign(m_temperature, value);
}
void PlaygroundModel::setMaxTokens(double value) {
    assign(m_maxTokens, value);
}
void PlaygroundModel::setRunning(bool value) {
    assign(m_isRunning, value);
}
void PlaygroundModel::setError(const std::optional<QString>& value, const QString& detail) {
    if (m_error == value && m_errorDetail == detail)
        return;
    m_error = value;
    // A detail never stands without an error: clearing the error drops it too.
    m_errorDetail = value ? detail : QString();
    emit changed();
}
void PlaygroundModel::setNotice(const std::optional<QString>& value) {
    assign(m_notice, value);
}
void PlaygroundModel::setStartedAt(const std::optional<QDateTime>& value) {
    assign(m_startedAt, value);
}
void PlaygroundModel::setCompletedAt(const std::optional<QDateTime>& value) {
    assign(m_completedAt, value);
}
void PlaygroundModel::setResponseSaved(bool value) {
    assign(m_responseSaved, value);
}
void PlaygroundModel::setAvailableModels(const QList<core::AvailableModel>& value) {
    assign(m_availableModels, value);
}

void PlaygroundModel::appendResponseText(const QString& text) {
    if (text.isEmpty())
        return;
    m_responseText += text;
    // Sent instead of changed(), so a long stream doesn't make every listener refresh for each
    // piece.
    emit responseTextGrew();
}

void PlaygroundModel::appendResponseImage(const core::GeneratedImage& image) {
    m_responseImages.append(image);
    emit changed();
}

bool PlaygroundModel::isBlank(const QString& text) {
    return trimmedHorizontal(text).isEmpty();
}

QString PlaygroundModel::trimmedHorizontal(const QString& text) {
    return core::TextRules::trimHorizontal(text);
}

// The pointer leads into the model list and holds only until that list is replaced. Null when the
// catalog is empty or lacks the chosen slug.
const core::AvailableModel* PlaygroundModel::selectedEntry() const {
    for (const core::AvailableModel& entry : m_availableModels) {
        if (entry.slug == m_model)
            return &entry;
    }
    return nullptr;
}

bool PlaygroundModel::supports(const QString& parameter) const {
    // Image models are refused the tunable parameters even if the catalog lists them.
    if (core::OpenRouterClient::isImageModel(m_model) && tunableParameters().contains(parameter))
        return false;
    const core::AvailableModel* entry = selectedEntry();
    // An unknown model, or one with no listed parameters, is taken to support everything, so
    // settings still work before the catalog arrives.
    if (!entry || entry->supportedParams.isEmpty())
        return true;
    return entry->supportedParams.contains(parameter);
}

std::optional<qint64> PlaygroundModel::maxCompletionTokens() const {
    const core::AvailableModel* entry = selectedEntry();
    return entry ? entry->maxCompletionTokens : std::nullopt;
}

// "Be brief" and "Hi" give "[System]\nBe brief\n\n[User]\nHi". Only the system part is trimmed;
// when it is blank the user message goes alone, without headings.
QString PlaygroundModel::composedMessage() const {
    const QString system = trimmedHorizontal(m_systemMessage);
    if (system.isEmpty())
        return m_userMessage;
    return QStringLiteral("[System]\n") + system + QStringLiteral("\n\n[User]\n") + m_userMessage;
}

bool PlaygroundModel::canRun() const {
    return !isBlank(m_userMessage);
}

std::optional<QString> PlaygroundModel::runSummary() const {
    if (m_responseText.isEmpty())
        return std::nullopt;
    QStringList parts;
    if (m_startedAt) {
        // While the run has no end yet, the time runs up to now, so each refresh shows a longer
        // one. 2340 ms and 512 characters read "2.3s · 512 chars"; a restored run has no start and
        // shows its characters only.
        const QDateTime end = m_completedAt.value_or(now());
        parts << QString::asprintf("%.1fs", double(m_startedAt->msecsTo(end)) / 1000.0);
    }
    parts << QStringLiteral("%1 chars").arg(m_responseCharacters.count(m_responseText));
    return parts.join(QStringLiteral(" · "));
}

void PlaygroundModel::load(const core::CachedPrompt& prompt) {
    m_loadedPromptID = prompt.id();
    m_loadedPromptTitle = prompt.title().isEmpty() ? QStringLiteral("Untitled") : prompt.title();
    m_loadedPromptOutputType = prompt.outputType();
    m_systemMessage = prompt.promptDescription().value_or(QString());
    m_userMessage = prompt.promptText();
    // The loaded text becomes the baseline, so it doesn't count as typed until it is edited.
    m_openedSystemMessage = m_systemMessage;
    m_openedUserMessage = m_userMessage;
    // A prompt without a model keeps the one already chosen.
    if (prompt.model() && !prompt.model()->isEmpty())
        m_model = *prompt.model();
    // A loaded prompt starts from an empty response: the previous run's images go too.
    clearResponseFields();
    emit changed();
}

// Model, temperature, token limit, running flag and catalog stay as they are; only messages, the
// prompt's identity and the response go.
void PlaygroundModel::reset() {
    m_systemMessage.clear();
    m_userMessage.clear();
    m_openedSystemMessage.clear();
    m_openedUserMessage.clear();
    m_loadedPromptTitle.clear();
    m_loadedPromptID.reset();
    m_loadedPromptOutputType = core::OutputType::text;
    clearResponseFields();
    emit changed();
}

bool PlaygroundModel::isSystemMessageTyped() const {
    return typed(m_systemMessage, m_openedSystemMessage);
}

bool PlaygroundModel::isUserMessageTyped() const {
    return typed(m_userMessage, m_openedUserMessage);
}

void PlaygroundModel::letTypedTextGo() {
    // Only the baseline moves. No text changes, so nothing is notified.
    m_openedSystemMessage = m_systemMessage;
    m_openedUserMessage = m_userMessage;
}

void PlaygroundModel::clearResponse() {
    clearResponseFields();
    emit changed();
}

void PlaygroundModel::clearResponseFields() {
    m_responseText.clear();
    // The count belongs to the text just cleared and has to start again with it.
    m_responseCharacters.reset();
    m_responseImages.clear();
    m_error.reset();
    m_errorDetail.clear();
    m_notice.reset();
    m_startedAt.reset();
    m_completedAt.reset();
    m_responseSaved = false;
}

// A snapshot with a new ID at each call, so two calls for one run give two separate entries.
PlaygroundHistoryEntry PlaygroundModel::makeHistoryEntry() const {
    const QDateTime current = now();
    const QDateTime started = m_startedAt.value_or(current);
    const QDateTime ended = m_completedAt.value_or(current);
    PlaygroundHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.timestamp = current.toMSecsSinceEpoch();
    entry.durationMs = PlaygroundNumbers::toInteger(double(started.msecsTo(ended)));
    entry.systemMessage = m_systemMessage;
    entry.userMessage = m_userMessage;
    entry.model = m_model;
    // Settings the model doesn't take are left out of the entry, rather than recorded as if they
    // had been sent.
    if (supports(QStringLiteral("temperature")))
        entry.temperature = m_temperature;
    if (supports(QStringLiteral("max_tokens")))
        entry.maxTokens = PlaygroundNumbers::toInteger(m_maxTokens);
    entry.responseText = m_responseText;
    for (const core::GeneratedImage& image : m_responseImages)
        entry.images.append({image.mimeType, QString::fromLatin1(image.data.toBase64())});
    if (!m_loadedPromptTitle.isEmpty())
        entry.loadedPromptTitle = m_loadedPromptTitle;
    return entry;
}

void PlaygroundModel::restore(const PlaygroundHistoryEntry& entry) {
    m_systemMessage = entry.systemMessage;
    m_userMessage = entry.userMessage;
    m_openedSystemMessage = m_systemMessage;
    m_openedUserMessage = m_userMessage;
    m_model = entry.model;
    // A setting the entry lacks leaves the present value alone.
    if (entry.temperature)
        m_temperature = *entry.temperature;
    if (entry.maxTokens)
        m_maxTokens = double(*entry.maxTokens);
    m_responseText = entry.responseText;
    // The text was replaced, not extended, so the running count can't be carried on.
    m_responseCharacters.reset();
    m_responseImages.clear();
    for (const PlaygroundHistoryEntry::StoredImage& stored : entry.images) {
        // An image whose stored data doesn't decode is skipped and the others are kept. Each gets
        // a new ID, which makes the pane rebuild its image list.
        if (const std::optional<QByteArray> data = core::StrictBase64::decode(stored.dataBase64))
            m_responseImages.append({QUuid::createUuid(), stored.mimeType, *data});
    }
    // The entry keeps the prompt's title but not its ID, so a restored run can't be saved as a
    // sample of that prompt.
    m_loadedPromptID.reset();
    m_loadedPromptTitle = entry.loadedPromptTitle.value_or(QString());
    m_loadedPromptOutputType = core::OutputType::text;
    m_error.reset();
    m_errorDetail.clear();
    m_startedAt.reset();
    m_completedAt = now();
    m_responseSaved = false;
    emit changed();
}

} // namespace cadrel::app
