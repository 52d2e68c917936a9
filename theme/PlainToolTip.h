#pragma once

#include <QString>

namespace cadrel::theme {

// A tooltip that shows `text` exactly as written (the start of a text too long to read in one). Qt shows a
// tooltip that looks like markup as rich text (with its images and links), so any tooltip built from a
// prompt's data, a tag or an address goes through here.
QString plainToolTip(const QString& text);

} // namespace cadrel::theme
