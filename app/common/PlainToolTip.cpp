#include "app/common/PlainToolTip.h"

#include <QTextDocument>

namespace cadrel::app {

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return text; // an empty tooltip means none
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

} // namespace cadrel::app
