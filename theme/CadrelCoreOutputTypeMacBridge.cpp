/*
 * Maps an output type to a badge background, a tint that doubles as the text colour, and an
 * accent. Only the light colours are tabled; the dark variants are computed from the light tint,
 * so editing a tint also changes the dark background and dark text. Background and tint are
 * returned as light and dark pairs for the caller to resolve, while the accent is a single colour.
 */
#include "theme/CadrelCoreOutputTypeMacBridge.h"

#include "theme/ColorMath.h"
#include "theme/MacDesignTokens.h"

namespace cadrel::theme::CadrelCoreOutputTypeMacBridge {

using ColorMath::rgb;
using core::OutputType;

namespace {

QColor lightBackground(OutputType type) {
    switch (type) {
    case OutputType::text:
        return rgb(0.945, 0.961, 0.976);
    case OutputType::markdown:
        return rgb(0.859, 0.914, 0.996);
    case OutputType::json:
        return rgb(0.996, 0.976, 0.765);
    case OutputType::code:
        return rgb(0.82, 0.98, 0.898);
    case OutputType::image:
        return rgb(0.988, 0.906, 0.953);
    case OutputType::links:
        return rgb(0.953, 0.91, 1.0);
    case OutputType::grokimagine:
        return rgb(0.957, 0.957, 0.961);
    case OutputType::mixed:
        return rgb(1.0, 0.929, 0.835);
    }
    // Reached only by a value outside the enumerators above, which then gets the text type's
    // colour.
    return rgb(0.945, 0.961, 0.976);
}

QColor lightTint(OutputType type) {
    switch (type) {
    case OutputType::text:
        return rgb(0.278, 0.333, 0.412);
    case OutputType::markdown:
        return rgb(0.114, 0.306, 0.847);
    case OutputType::json:
        return rgb(0.631, 0.384, 0.027);
    case OutputType::code:
        return rgb(0.016, 0.471, 0.341);
    case OutputType::image:
        return rgb(0.745, 0.094, 0.365);
    case OutputType::links:
        return rgb(0.494, 0.133, 0.808);
    case OutputType::grokimagine:
        return rgb(0.247, 0.247, 0.275);
    case OutputType::mixed:
        return rgb(0.761, 0.255, 0.047);
    }
    return rgb(0.278, 0.333, 0.412);
}

} // namespace

DynamicColor backgroundColor(OutputType type) {
    // The dark pill is the light tint at 24 % opacity, so its final shade depends on the surface
    // beneath it.
    return DynamicColor(lightBackground(type), ColorMath::withOpacity(lightTint(type), 0.24));
}

DynamicColor tintColor(OutputType type) {
    // Halfway to white in dark appearance: the text type's (0.278, 0.333, 0.412) becomes about
    // (0.639, 0.667, 0.706).
    return DynamicColor(lightTint(type), ColorMath::mixed(lightTint(type), Qt::white, 0.5));
}

DynamicColor textColor(OutputType type) {
    return tintColor(type);
}

// Some types share an accent (text with markdown, code with links), so the accent alone does not
// tell types apart.
const QColor& accentColor(OutputType type) {
    switch (type) {
    case OutputType::text:
    case OutputType::markdown:
        return MacDesignTokens::blue();
    case OutputType::json:
        return MacDesignTokens::yellow();
    case OutputType::code:
    case OutputType::links:
        return MacDesignTokens::indigo();
    case OutputType::image:
        return MacDesignTokens::pink();
    case OutputType::grokimagine:
        return MacDesignTokens::teal();
    case OutputType::mixed:
        return MacDesignTokens::orange();
    }
    return MacDesignTokens::blue();
}

} // namespace cadrel::theme::CadrelCoreOutputTypeMacBridge
