/*
 * Builds the two sentences by putting the quoted title into a fixed text.
 */
#include "app/common/TrashedPromptTexts.h"

namespace cadrel::app::TrashedPromptTexts {
namespace {

QString named(const QString& title) {
    // The quotes go around the fallback as well. A title that itself contains "%1" survives, as it
    // is only ever the argument.
    return QString::fromUtf8("\u201C%1\u201D").arg(title.isEmpty() ? QStringLiteral("Untitled") : title);
}

} // namespace

QString notInPlayground(const QString& title) {
    return QStringLiteral("%1 is in Recently Deleted. Restore it to run it in the Playground.")
        .arg(named(title));
}

QString alreadyTrashed(const QString& title) {
    return QStringLiteral(
               "%1 is already in Recently Deleted: right-click it to restore it or delete it permanently.")
        .arg(named(title));
}

} // namespace cadrel::app::TrashedPromptTexts
