/*
 * Sets up a line edit that masks its text, hints at the expected key prefix in its placeholder and
 * ignores Return.
 */
#include "app/settings/OpenRouterKeyField.h"

#include "core/openrouter/OpenRouterAddress.h"
#include "theme/DialogReturnKey.h"

namespace cadrel::app {

OpenRouterKeyField::OpenRouterKeyField(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("keyDraft"));
    setEchoMode(QLineEdit::Password);
    setPlaceholderText(core::OpenRouterAddress::keyPrefix() + QStringLiteral("\u2026"));
    theme::DialogReturnKey::makeInert(this);
}

} // namespace cadrel::app
