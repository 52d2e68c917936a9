/*
 * Turns a separator text into a selected preset or custom text, and back into the text to hand
 * over. The mode and the custom text are kept apart, so choosing a preset does not lose what was
 * typed.
 */
#include "app/stitches/SeparatorChoice.h"

namespace cadrel::app {

const QList<SeparatorChoice::Preset>& SeparatorChoice::presets() {
    static const QList<Preset> table{
        {QStringLiteral("newline"), QStringLiteral("New line"), QStringLiteral("\n"),
         QStringLiteral("[A]\\n[B]")},
        {QStringLiteral("blank"), QStringLiteral("Blank line"), QStringLiteral("\n\n"),
         QStringLiteral("[A]\\n\\n[B]")},
        {QStringLiteral("rule"), QStringLiteral("Markdown rule"), QStringLiteral("\n\n---\n\n"),
         QStringLiteral("[A]\\n\\n---\\n\\n[B]")},
    };
    return table;
}

SeparatorChoice::SeparatorChoice(const QString& initial) {
    for (const Preset& preset : presets()) {
        if (preset.value == initial) {
            m_mode = preset.id;
            return;
        }
    }
    m_custom = initial;
}

void SeparatorChoice::editCustom(const QString& text) {
    m_custom = text;
    m_mode = customId;
}

// A mode that matches no preset, customId included, gives the custom text, which may be empty.
QString SeparatorChoice::resolved() const {
    for (const Preset& preset : presets())
        if (preset.id == m_mode)
            return preset.value;
    return m_custom;
}

} // namespace cadrel::app
