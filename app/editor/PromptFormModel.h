#pragma once

#include "app/library-model/NewPromptSeed.h"
#include "core/ai/EnrichResponse.h"
#include "core/ai/SuggestImprovementsResult.h"
#include "core/ai/TagSuggestResponse.h"
#include "core/models/OutputType.h"
#include "core/store/CachedPrompt.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <tuple>

namespace cadrel::app {

// Everything the prompt form edits and the rules it follows, without widgets: a new prompt from a
// seed or an edit of a cached prompt. Saving and the requests live in PromptFormController; this
// object only holds state and answers questions about it. changed() follows every change.
class PromptFormModel : public QObject {
    Q_OBJECT

public:
    explicit PromptFormModel(const NewPromptSeed& seed, QObject* parent = nullptr);
    explicit PromptFormModel(core::CachedPromptPtr editing, QObject* parent = nullptr);

    // Null for a new prompt.
    const core::CachedPromptPtr& editing() const { return m_editing; }
    bool isEditing() const { return m_editing != nullptr; }
    QString heading() const;
    const QString& initialOutputText() const { return m_initialOutputText; }
    // The edited prompt's body could not be read from the store when the form opened: the empty
    // body field stands for nothing, and is not saved unless the user types a body.
    bool bodyUnreadable() const { return m_bodyUnreadable; }

    // The editable values.
    QString title;
    QString promptBody;
    QString description;
    core::OutputType outputType = core::OutputType::markdown;
    QString outputText;
    QStringList tags;
    QString tagInput;
    QString model;
    QString sourceURL;
    bool nsfw = false;
    bool showAdvanced = false;
    QString versionNote;

    // Progress and outcomes.
    bool attempted = false;
    bool saving = false;
    std::optional<QString> error;
    // The technical words behind `error` (a transfer failure's network text), for its tooltip.
    QString errorDetail;
    // A new prompt the service may have (its answer was lost) or that waits in the outbox: the
    // sync engine finishes it, so it is never saved again from this form; saveNote says so.
    bool handedOver = false;
    std::optional<QString> saveNote;
    bool metaFilling = false;
    std::optional<QString> metaFillError;
    std::optional<QString> metaFillNote;
    bool suggesting = false;
    std::optional<QString> suggestError;
    std::optional<core::SuggestImprovementsResult> suggestResult;
    QString suggestSourceText;
    bool tagSuggesting = false;
    std::optional<QString> tagSuggestError;
    std::optional<core::TagSuggestResponse> tagSuggestResult;
    bool aiGenerating = false;
    std::optional<QString> aiGenerateError;
    // The network's own words behind aiGenerateError, for its tooltip.
    QString aiGenerateErrorDetail;
    // Said under the sample output when a run was cut off at the answer limit.
    std::optional<QString> aiGenerateNotice;
    QString generateModel;

    // Tells the views to show the values again.
    void notify() { emit changed(); }

    // Rules.
    bool canSave() const;
    // More text than a prompt may hold: saving it is refused with tooLargeMessage().
    bool tooLargeToSave() const;
    static QString tooLargeMessage();
    bool titleErrorShows() const;
    bool bodyErrorShows() const;
    bool bodyIsBlank() const;
    bool hasAdvancedValues() const;
    // Whether a value the user edits differs from what the form opened with or last saved: closing
    // the form now would lose it.
    bool hasUnsavedChanges() const;
    // What the form holds now is saved.
    void markSaved();
    // The edited record's fields that an edit writes, as the form shows them: what another
    // device's change must not reach unseen (core::EditorStamp).
    static QVariant recordShown(const core::CachedPrompt& prompt);
    // Generation is offered with a key, a body that is not blank and a text-like output type.
    bool canGenerate(bool hasKey) const;
    QStringList variableNames() const { return variableNamesOf(promptBody); }

    // Tags typed into the tag field.
    void commitTag(const QString& text);
    // The comma rule: a value ending in "," commits the rest.
    void setTagInput(const QString& text);
    void removeTag(const QString& tag);
    QStringList visibleTagSuggestions() const;
    void addSuggestedTag(const QString& tag);
    void addAllSuggestedTags();
    // The tags a save writes: the pending tag input folded in; neither list nor field changes.
    QStringList tagsToSave() const;

    // Answers of the AI requests, applied to the values as they are now.
    void applyEnrich(const core::EnrichResponse& answer);
    void applySuggestion(const QString& improved);
    void dismissSuggestions();
    void dismissTagSuggestions();
    bool suggestionOutdated() const { return suggestResult && suggestSourceText != promptBody; }

    // Request bodies.
    QJsonObject enrichBody() const;
    QJsonObject suggestBody() const;
    QJsonObject tagSuggestBody() const;

    // What a save sends: the create body of a new prompt; for an edit the value of "output" to
    // store (none: no output) and the overrides laid over the update's full payload.
    QJsonObject createPayload() const;
    std::optional<QJsonValue> outputValueForSave() const;
    QJsonObject editOverrides() const;

    // Pure rules shared by the form's parts and its tests.
    static QStringList variableNamesOf(const QString& body);
    static QString variableCountText(int count);
    // Trimmed of spaces and tabs, lower-cased, every "#" removed.
    static QString normalisedTag(const QString& text);
    // Stored sample output (JSON text) to the text the form edits.
    static QString editableOutputText(const std::optional<QString>& stored);
    // A value written as compact JSON text (fragments allowed).
    static std::optional<QString> jsonText(const QJsonValue& value);

signals:
    void changed();

private:
    // The values the user edits, in the order values() lists them.
    using Values = std::tuple<QString, QString, QString, core::OutputType, QString, QStringList, QString,
                              QString, QString, bool, QString>;
    Values values() const;

    Values m_savedValues;
    core::CachedPromptPtr m_editing;
    QString m_initialOutputText;
    bool m_bodyUnreadable = false;
};

} // namespace cadrel::app
