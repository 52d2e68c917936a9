#pragma once

#include <QString>

namespace cadrel::app {

// Lengths the user sees: a flag or an accented letter built from several code points counts once.
qsizetype graphemeCount(const QString& text);
QString leftGraphemes(const QString& text, qsizetype count);

} // namespace cadrel::app
