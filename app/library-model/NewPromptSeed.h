#pragma once

#include "core/models/OutputType.h"

#include <QString>
#include <QStringList>

namespace cadrel::core {
struct Template;
}

namespace cadrel::app {

// The initial values of a new prompt: blank, or made from a gallery template.
struct NewPromptSeed {
    QString title;
    QString description;
    QString prompt;
    core::OutputType outputType = core::OutputType::markdown;
    QStringList tags;

    friend bool operator==(const NewPromptSeed&, const NewPromptSeed&) = default;

    static NewPromptSeed blank() { return {}; }
    // A missing or unknown output type gives markdown; missing texts and tags give empty ones.
    static NewPromptSeed fromTemplate(const core::Template& generated);
};

} // namespace cadrel::app
