/*
 * Builds a notice as an ordinary label owned by `parent`; its text is left for the caller to set.
 */
#include "app/common/NoticeBar.h"

#include <QLabel>
#include <QPalette>

namespace cadrel::app {

QLabel* NoticeBar::make(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(12, 6, 12, 6);
    // A label paints no background of its own by default, so without this the amber would not
    // show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xe8, 0xa3));
    palette.setColor(QPalette::WindowText, QColor(0x4a, 0x3b, 0x00));
    label->setPalette(palette);
    return label;
}

} // namespace cadrel::app
