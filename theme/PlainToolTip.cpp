#include "theme/PlainToolTip.h"

#include "theme/LongLineBreaks.h"

#include <QTextDocument>

namespace cadrel::theme {

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return text; // an empty tooltip means none
    // A tip names what a person would read in one: a text of megabytes laid out on one line would
    // hold the window for as long as that layout takes.
    constexpr qsizetype kLongestTip = 500;
    return Qt::convertFromPlainText(LongLineBreaks::shownStart(text, kLongestTip), Qt::WhiteSpaceNoWrap);
}

} // namespace cadrel::theme
