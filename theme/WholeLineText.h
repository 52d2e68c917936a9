#pragma once

#include <QString>

class QLineEdit;

namespace cadrel::theme {

// A line field keeps at most its maxLength() characters (32,767 by default) and drops the rest of
// a text it is given without a word. A title or description stored longer than that (imported,
// or written elsewhere) would then be saved back cut the next time the form or the inline field
// commits it. Stored text goes into a line field through here, which lets the field hold it whole;
// a LongLineEdit takes it without ever laying a long text out as one line.
class WholeLineText {
public:
    static void set(QLineEdit* field, const QString& text);
};

} // namespace cadrel::theme
