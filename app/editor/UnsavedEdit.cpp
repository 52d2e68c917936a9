/*
 * Copies a form's typed text into strings that no longer need the form or its model. The heading
 * depends on whether the model has a cached prompt under edit, and one helper filters the fields.
 */
#include "app/editor/UnsavedEdit.h"

#include "app/editor/PromptFormModel.h"

namespace cadrel::app {

UnsavedEdit UnsavedEdit::of(const PromptFormModel& model) {
    UnsavedEdit edit;
    if (const core::CachedPromptPtr& prompt = model.editing())
        edit.heading = changesTo(prompt->title());
    else
        edit.heading = QStringLiteral("New prompt");
    // Trimming only decides whether a field is empty; the text itself keeps its spaces and line
    // breaks.
    const auto add = [&edit](const QString& label, const QString& text) {
        if (!text.trimmed().isEmpty())
            edit.fields.append({label, text});
    };
    add(QStringLiteral("Title"), model.title);
    add(QStringLiteral("Description"), model.description);
    add(QStringLiteral("Prompt"), model.promptBody);
    add(QStringLiteral("Sample output"), model.outputText);
    // A tag still being typed is kept as typed.
    QStringList tags = model.tags;
    if (!model.tagInput.trimmed().isEmpty())
        tags.append(model.tagInput);
    // Tags a and b with c half typed give "a, b, c"; no tags join to empty text, which add leaves
    // out.
    add(QStringLiteral("Tags"), tags.join(QStringLiteral(", ")));
    add(QStringLiteral("Model"), model.model);
    add(QStringLiteral("Source link"), model.sourceURL);
    add(QStringLiteral("Version note"), model.versionNote);
    edit.saveWasWaiting = model.saving;
    return edit;
}

QString UnsavedEdit::changesTo(const QString& title) {
    return QStringLiteral("Changes to \u201c%1\u201d").arg(title);
}

} // namespace cadrel::app
