/*
 * Keeps the state of a form that creates or edits one prompt, and turns it into JSON for AI
 * requests and for saving. Each constructor fills the public values and then takes a snapshot,
 * against which unsaved changes are measured. Stored sample output is JSON text: it becomes
 * editable text on the way in, and that first text is kept so that an untouched output can go back
 * as the value it was. Tags from typing and from AI answers pass through one normaliser before
 * they are compared or added. Changes made through the tag and answer methods are announced with
 * changed().
 */
#include "app/editor/PromptFormModel.h"

#include "core/models/ContentLimits.h"
#include "core/models/TextRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace cadrel::app {
namespace {

using core::TextRules::isHorizontalBlank;
using core::TextRules::trimHorizontal;

// A JSON text that may be a bare fragment (a string, number, boolean or null) at the top.
std::optional<QJsonValue> parseFragment(const QString& text) {
    QJsonParseError error;
    // QJsonDocument takes only an array or object at the top, so the text is wrapped in brackets:
    // 42 is read as [42] and its single element returned. The size test refuses empty text, which
    // gives no element, and 1,2, which gives two.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray() || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().at(0);
}

// Only an array or an object at the top.
std::optional<QJsonValue> parseContainer(const QString& text) {
    // A bare 42 or "hi" gives nullopt here, which lets outputValueForSave() keep it as plain text.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isArray())
        return QJsonValue(document.array());
    if (document.isObject())
        return QJsonValue(document.object());
    return std::nullopt;
}

// The output types for which canGenerate() can be true; types not listed, mixed among them, never
// qualify.
bool isTextLike(core::OutputType type) {
    using core::OutputType;
    return type == OutputType::text || type == OutputType::markdown || type == OutputType::json ||
           type == OutputType::code;
}

} // namespace

PromptFormModel::PromptFormModel(const NewPromptSeed& seed, QObject* parent) : QObject(parent) {
    title = seed.title;
    description = seed.description;
    promptBody = seed.prompt;
    outputType = seed.outputType;
    tags = seed.tags;
    showAdvanced = !seed.description.isEmpty();
    // Must come last: a value set after the snapshot would make the untouched form report unsaved
    // changes.
    markSaved();
}

// The prompt must not be null, as it is dereferenced at once. The initial output is read through
// m_editing because the parameter has already been moved from, which relies on m_editing being
// declared before m_initialOutputText.
PromptFormModel::PromptFormModel(core::CachedPromptPtr editing, QObject* parent)
    : QObject(parent), m_editing(std::move(editing)),
      m_initialOutputText(editableOutputText(m_editing->outputJSON())) {
    const core::CachedPrompt& p = *m_editing;
    title = p.title();
    promptBody = p.promptText();
    m_bodyUnreadable = !p.promptTextReadable();
    description = p.promptDescription().value_or(QString());
    outputType = p.outputType();
    outputText = m_initialOutputText;
    tags = p.tags();
    model = p.model().value_or(QString());
    sourceURL = p.sourceUrl().value_or(QString());
    nsfw = p.nsfw();
    // Opens the advanced part when it already holds something, so existing values are not hidden
    // from the user.
    showAdvanced = !description.isEmpty() || !model.isEmpty() || !sourceURL.isEmpty() || nsfw;
    markSaved();
}

void PromptFormModel::markSaved() {
    m_savedValues = values();
}

QVariant PromptFormModel::recordShown(const core::CachedPrompt& prompt) {
    // Output is compared in its editable form, so stored texts that differ only in JSON spacing,
    // such as {"a":1} and { "a": 1 }, count as the same.
    return QVariantList{prompt.title(),
                        prompt.promptText(),
                        prompt.promptDescription().value_or(QString()),
                        static_cast<int>(prompt.outputType()),
                        editableOutputText(prompt.outputJSON()),
                        prompt.tags(),
                        prompt.model().value_or(QString()),
                        prompt.sourceUrl().value_or(QString()),
                        prompt.nsfw()};
}

PromptFormModel::Values PromptFormModel::values() const {
    // The order must match the Values tuple; several neighbours are plain strings, so a swap would
    // still compile. The pending tag input and version note are included, so text left in either
    // counts as unsaved, while showAdvanced is view state and stays out.
    return {title,    promptBody, description, outputType, outputText, tags,
            tagInput, model,      sourceURL,   nsfw,       versionNote};
}

bool PromptFormModel::hasUnsavedChanges() const {
    // Compares contents, not edits: typing a letter and deleting it again leaves nothing unsaved.
    // The order of tags does count.
    return values() != m_savedValues;
}

QString PromptFormModel::heading() const {
    return isEditing() ? QStringLiteral("Edit Prompt") : QStringLiteral("New Prompt");
}

bool PromptFormModel::canSave() const {
    // Size is not tested here; tooLargeToSave() answers that separately.
    return !isHorizontalBlank(title) && !isHorizontalBlank(promptBody) && !aiGenerating && !handedOver;
}

bool PromptFormModel::tooLargeToSave() const {
    // Measures the raw, untrimmed texts. Tags, model and source address are not counted.
    return !core::ContentLimits::fitPrompt({title, description, promptBody, outputText});
}

QString PromptFormModel::tooLargeMessage() {
    return QStringLiteral("This prompt is too large to save: a prompt holds at most %1 of text.")
        .arg(core::ContentLimits::promptSizeText());
}

bool PromptFormModel::titleErrorShows() const {
    // Held back until a save was attempted, so a fresh form does not open with errors.
    return attempted && isHorizontalBlank(title);
}

bool PromptFormModel::bodyErrorShows() const {
    return attempted && bodyIsBlank();
}

bool PromptFormModel::bodyIsBlank() const {
    return isHorizontalBlank(promptBody);
}

bool PromptFormModel::hasAdvancedValues() const {
    return !isHorizontalBlank(description) || !isHorizontalBlank(model) || !isHorizontalBlank(sourceURL) ||
           nsfw;
}

bool PromptFormModel::canGenerate(bool hasKey) const {
    return hasKey && !bodyIsBlank() && isTextLike(outputType);
}

// ---- tags

QString PromptFormModel::normalisedTag(const QString& text) {
    // A lone "#" ends up empty, so callers test the result before adding it.
    return trimHorizontal(text).toLower().remove(QLatin1Char('#'));
}

void PromptFormModel::commitTag(const QString& text) {
    const QString tag = normalisedTag(text);
    if (!tag.isEmpty() && !tags.contains(tag))
        tags.append(tag);
    // The field is cleared even when the tag was empty or already present.
    tagInput.clear();
    emit changed();
}

void PromptFormModel::setTagInput(const QString& text) {
    // Typing "Foo," commits "Foo", which is added as "foo". Other text is only stored, without
    // changed().
    if (text.endsWith(QLatin1Char(','))) {
        commitTag(text.chopped(1));
        return;
    }
    tagInput = text;
}

void PromptFormModel::removeTag(const QString& tag) {
    tags.removeAll(tag);
    emit changed();
}

QStringList PromptFormModel::visibleTagSuggestions() const {
    if (!tagSuggestResult)
        return {};
    QStringList offered;
    for (const QString& entry : tagSuggestResult->tags.value_or(QStringList())) {
        const QString tag = normalisedTag(entry);
        if (!tag.isEmpty() && !offered.contains(tag))
            offered.append(tag);
    }
    // The cut to ten comes before tags already on the prompt are hidden, so accepting one does not
    // pull in an eleventh. With twelve offered and three of the first ten already present, seven
    // are shown.
    offered = offered.mid(0, 10);
    QStringList visible;
    for (const QString& tag : offered) {
        if (!tags.contains(tag))
            visible.append(tag);
    }
    return visible;
}

void PromptFormModel::addSuggestedTag(const QString& tag) {
    if (!tags.contains(tag))
        tags.append(tag);
    emit changed();
}

void PromptFormModel::addAllSuggestedTags() {
    // The suggestions are returned as a separate list, so adding to tags during the loop does not
    // disturb it.
    for (const QString& tag : visibleTagSuggestions()) {
        if (!tags.contains(tag))
            tags.append(tag);
    }
    emit changed();
}

QStringList PromptFormModel::tagsToSave() const {
    QStringList result = tags;
    // Text still in the tag field is saved too: tags of "a" with "#B" pending give "a" and "b".
    const QString pending = normalisedTag(tagInput);
    if (!pending.isEmpty() && !result.contains(pending))
        result.append(pending);
    return result;
}

// ---- AI answers

void PromptFormModel::applyEnrich(const core::EnrichResponse& answer) {
    // Collects the names of fields that really changed, for the note at the end; a missing, blank
    // or identical suggestion leaves its field alone.
    QStringList changedNames;
    if (answer.improvedTitle) {
        const QString improved = trimHorizontal(*answer.improvedTitle);
        if (!improved.isEmpty() && improved != title) {
            title = improved;
            changedNames.append(QStringLiteral("title"));
        }
    }
    if (answer.improvedDescription) {
        const QString improved = trimHorizontal(*answer.improvedDescription);
        if (!improved.isEmpty() && improved != description) {
            description = improved;
            showAdvanced = true;
            changedNames.append(QStringLiteral("description"));
        }
    }
    if (answer.tags) {
        bool added = false;
        for (const QString& entry : *answer.tags) {
            const QString tag = normalisedTag(entry);
            if (tag.isEmpty() || tags.contains(tag))
                continue;
            tags.append(tag);
            added = true;
        }
        if (added)
            changedNames.append(QStringLiteral("tags"));
    }
    if (answer.suggestedOutputType) {
        const std::optional<core::OutputType> suggested =
            core::OutputTypes::fromRawValue(*answer.suggestedOutputType);
        // Replaces only markdown, the form's default, so another type already chosen is never
        // overwritten.
        if (suggested && *suggested != core::OutputType::markdown &&
            outputType == core::OutputType::markdown) {
            outputType = *suggested;
            changedNames.append(QStringLiteral("output type"));
        }
    }
    metaFillNote = changedNames.isEmpty()
                       ? QStringLiteral("No metadata changes suggested.")
                       : QStringLiteral("Updated: ") + changedNames.join(QStringLiteral(", "));
    emit changed();
}

void PromptFormModel::applySuggestion(const QString& improved) {
    promptBody = improved;
    // Keeps the source text equal to the body, so suggestionOutdated() stays false until the body
    // is edited again.
    suggestSourceText = improved;
    emit changed();
}

void PromptFormModel::dismissSuggestions() {
    suggestResult.reset();
    suggestError.reset();
    emit changed();
}

void PromptFormModel::dismissTagSuggestions() {
    tagSuggestResult.reset();
    tagSuggestError.reset();
    emit changed();
}

QJsonObject PromptFormModel::enrichBody() const {
    return {{"title", title},
            {"description", description},
            {"promptText", trimHorizontal(promptBody)},
            {"outputType", core::OutputTypes::rawValue(outputType)},
            {"outputText", outputText}};
}

QJsonObject PromptFormModel::suggestBody() const {
    return {{"promptText", trimHorizontal(promptBody)}};
}

QJsonObject PromptFormModel::tagSuggestBody() const {
    // Only the first 3000 characters of output go along here, whereas enrichBody() sends all of
    // it.
    return {{"promptText", trimHorizontal(promptBody)},
            {"outputType", core::OutputTypes::rawValue(outputType)},
            {"outputText", core::TextRules::leadingCharacters(outputText, 3000)}};
}

// ---- saving

QJsonObject PromptFormModel::createPayload() const {
    // Title and description are trimmed, but the prompt body is sent exactly as typed. Blank model
    // and source address are left out instead of being sent empty.
    QJsonObject body{{"title", trimHorizontal(title)},
                     {"description", trimHorizontal(description)},
                     {"prompt", promptBody},
                     {"outputType", core::OutputTypes::rawValue(outputType)},
                     {"output", outputText},
                     {"tags", QJsonArray::fromStringList(tagsToSave())},
                     {"isDraft", false},
                     {"nsfw", nsfw}};
    if (const QString trimmed = trimHorizontal(model); !trimmed.isEmpty())
        body.insert(QStringLiteral("model"), trimmed);
    if (const QString trimmed = trimHorizontal(sourceURL); !trimmed.isEmpty())
        body.insert(QStringLiteral("sourceUrl"), trimmed);
    return body;
}

std::optional<QJsonValue> PromptFormModel::outputValueForSave() const {
    if (outputText.isEmpty())
        return std::nullopt;
    // Untouched output is taken from the stored JSON, which keeps its type: a stored number 42 is
    // shown as 42 and returns as a number, not as the string "42". Stored text that does not parse
    // falls through to the rules below.
    if (m_editing && outputText == m_initialOutputText) {
        if (const std::optional<QString>& stored = m_editing->outputJSON()) {
            if (const std::optional<QJsonValue> value = parseFragment(*stored))
                return value;
        }
    }
    // For these types [1,2] is saved as an array, while 42 or broken JSON is saved as a string.
    if (outputType == core::OutputType::json || outputType == core::OutputType::mixed) {
        if (const std::optional<QJsonValue> value = parseContainer(outputText))
            return value;
    }
    return QJsonValue(outputText);
}

QJsonObject PromptFormModel::editOverrides() const {
    const std::optional<QJsonValue> value = outputValueForSave();
    // The key is always present: no output is written as an empty string, so the override still
    // replaces the payload's own output.
    QJsonObject overrides{{"output", value.value_or(QJsonValue(QString()))}};
    if (const QString note = trimHorizontal(versionNote); !note.isEmpty())
        overrides.insert(QStringLiteral("versionMessage"), note);
    return overrides;
}

// ---- pure rules

QStringList PromptFormModel::variableNamesOf(const QString& body) {
    // Accepts a name with an optional part after a colon. The body "{{city}} {{ city: Rome}}
    // {{day:Mon}}" gives city and day: each name once, in order of first appearance, with case
    // kept.
    static const QRegularExpression pattern(QStringLiteral(R"(\{\{\s*([A-Za-z0-9_]+)(?:\s*:[^}]*)?\}\})"));
    QStringList names;
    if (!pattern.isValid())
        return names;
    for (auto it = pattern.globalMatch(body); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString PromptFormModel::variableCountText(int count) {
    return QStringLiteral("%1 variable%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString PromptFormModel::editableOutputText(const std::optional<QString>& stored) {
    if (!stored || stored->isEmpty())
        return {};
    const std::optional<QJsonValue> value = parseFragment(*stored);
    // Text that is not valid JSON is shown as stored, as are numbers, booleans and null at the
    // end. A stored string loses its quotes and escapes, and arrays and objects are indented.
    if (!value)
        return *stored;
    if (value->isString())
        return value->toString();
    if (value->isArray())
        return QString::fromUtf8(QJsonDocument(value->toArray()).toJson(QJsonDocument::Indented)).trimmed();
    if (value->isObject())
        return QString::fromUtf8(QJsonDocument(value->toObject()).toJson(QJsonDocument::Indented)).trimmed();
    return *stored;
}

std::optional<QString> PromptFormModel::jsonText(const QJsonValue& value) {
    // The reverse of parseFragment(): the value is written inside an array and the outer brackets
    // are cut off, so true becomes [true] and then true.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    if (wrapped.size() < 2)
        return std::nullopt;
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace cadrel::app
