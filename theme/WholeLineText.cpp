#include "theme/WholeLineText.h"

#include <QLineEdit>

#include <limits>

namespace cadrel::theme {

void WholeLineText::set(QLineEdit* field, const QString& text) {
    if (text.size() > field->maxLength())
        field->setMaxLength(std::numeric_limits<int>::max());
    field->setText(text);
}

} // namespace cadrel::theme
