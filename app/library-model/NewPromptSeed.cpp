/*
 * Turns a gallery template into the plain values a new prompt's form starts with, so the form has
 * no unset optionals to handle.
 */
#include "app/library-model/NewPromptSeed.h"

#include "core/models/Template.h"

namespace cadrel::app {

NewPromptSeed NewPromptSeed::fromTemplate(const core::Template& generated) {
    NewPromptSeed seed;
    seed.title = generated.title;
    seed.description = generated.description.value_or(QString());
    seed.prompt = generated.promptText.value_or(QString());
    // The outer fallback also covers text that fromRawValue does not recognise.
    seed.outputType = core::OutputTypes::fromRawValue(generated.outputType.value_or(QString()))
                          .value_or(core::OutputType::markdown);
    seed.tags = generated.tags.value_or(QStringList());
    return seed;
}

} // namespace cadrel::app
