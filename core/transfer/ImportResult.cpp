#include "core/transfer/ImportResult.h"

namespace cadrel::core {

QString ImportResult::summary() const {
    // Nothing of the import is named: whoever is signed in now may be someone else.
    if (accountEnded)
        return QStringLiteral("Import stopped: the account was signed out before the import finished");
    QString text = imported == 1 ? QStringLiteral("Imported 1 prompt")
                                 : QStringLiteral("Imported %1 prompts").arg(imported);
    if (failed > 0)
        text += QStringLiteral(" · %1 failed: %2").arg(failed).arg(errors.join(QStringLiteral("; ")));
    if (cancelled)
        text += QStringLiteral(" · Import cancelled");
    return text;
}

} // namespace cadrel::core
