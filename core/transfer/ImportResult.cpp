#include "core/transfer/ImportResult.h"

namespace cadrel::core {

QString ImportResult::summary() const {
    QString text = imported == 1 ? QStringLiteral("Imported 1 prompt")
                                 : QStringLiteral("Imported %1 prompts").arg(imported);
    if (failed > 0)
        text += QStringLiteral(" · %1 failed: %2").arg(failed).arg(errors.join(QStringLiteral("; ")));
    if (cancelled)
        text += QStringLiteral(" · Import cancelled");
    return text;
}

} // namespace cadrel::core
