#include "theme/PlainToolTip.h"

#include <QTextDocument>

namespace cadrel::theme {

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return text; // an empty tooltip means none
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

} // namespace cadrel::theme
