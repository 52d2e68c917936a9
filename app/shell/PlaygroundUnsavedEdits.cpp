#include "app/shell/PlaygroundUnsavedEdits.h"

#include "app/playground/PlaygroundModel.h"

namespace cadrel::app {

QList<UnsavedEdit> PlaygroundUnsavedEdits::collect(const PlaygroundModel& model) {
    if (!model.holdsTypedText())
        return {};
    UnsavedEdit edit;
    edit.heading = model.loadedPromptTitle().isEmpty()
                       ? QStringLiteral("Playground")
                       : QStringLiteral("Playground, from \u201c%1\u201d").arg(model.loadedPromptTitle());
    // A message as it was opened is still in the prompt or the run it came from.
    if (model.isSystemMessageTyped())
        edit.fields.append({QStringLiteral("System message"), model.systemMessage()});
    if (model.isUserMessageTyped())
        edit.fields.append({QStringLiteral("User message"), model.userMessage()});
    return {edit};
}

} // namespace cadrel::app
