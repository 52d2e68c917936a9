/*
 * Puts text into a line field uncut, treating LongLineEdit separately.
 */
#include "theme/WholeLineText.h"

#include "theme/LongLineEdit.h"

#include <QLineEdit>

#include <limits>

namespace cadrel::theme {

void WholeLineText::set(QLineEdit* field, const QString& text) {
    if (auto* line = qobject_cast<LongLineEdit*>(field)) {
        line->setText(text);
        return;
    }
    // Must precede setText(), which cuts at the current limit; the raised limit stays.
    if (text.size() > field->maxLength())
        field->setMaxLength(std::numeric_limits<int>::max());
    field->setText(text);
}

} // namespace cadrel::theme
