#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace cadrel::app {

// What the Quick Panel does after copying a prompt. Raw values are what the preferences file stores.
enum class CopyBehavior { copy, copyPaste, copyHide };

namespace CopyBehaviors {

// In the order the pickers show them.
const QList<CopyBehavior>& allCases();
QString rawValue(CopyBehavior value);
// Exact, case-sensitive match; anything else is absent.
std::optional<CopyBehavior> fromRawValue(const QString& raw);

} // namespace CopyBehaviors
} // namespace cadrel::app
