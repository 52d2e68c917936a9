/*
 * Builds the texts shown after an import from the counts and lists that the import filled in. Both
 * functions only read those fields, so they can be called repeatedly.
 */
#include "core/transfer/ImportResult.h"

namespace cadrel::core {

QString ImportResult::summary() const {
    // Nothing of the import is named: whoever is signed in now may be someone else.
    if (accountEnded)
        return QStringLiteral("Import stopped: the account was signed out before the import finished");
    QString text = imported == 1 ? QStringLiteral("Imported 1 prompt")
                                 : QStringLiteral("Imported %1 prompts").arg(imported);
    // One entry in errors can stand for many prompts: a single file failing with 40 prompts left
    // gives "40 failed: <its error>". With failures but no entry, value(0) yields an empty string
    // where first() would be invalid.
    if (errors.size() > 1)
        text += QStringLiteral(" · %1 failed in %2 files, first %3")
                    .arg(failed)
                    .arg(errors.size())
                    .arg(errors.first());
    else if (failed > 0)
        text += QStringLiteral(" · %1 failed: %2").arg(failed).arg(errors.value(0));
    if (cancelled)
        text += QStringLiteral(" · Import cancelled");
    return text;
}

QString ImportResult::detailsText() const {
    const QString technical = details.join(u'\n');
    if (errors.size() < 2)
        return technical;
    const QString words = errors.join(u'\n');
    return technical.isEmpty() ? words : words + QStringLiteral("\n\n") + technical;
}

} // namespace cadrel::core
