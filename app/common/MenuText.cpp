/*
 * Doubles each ampersand: "A & B" becomes "A && B".
 */
#include "app/common/MenuText.h"

namespace cadrel::app {

QString menuText(const QString& text) {
    // replace() edits in place, so it needs a copy.
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace cadrel::app
