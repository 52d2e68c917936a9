#pragma once

#include <QString>

// Small text rules shared by the sidebar, the collection editor and the emoji picker.
namespace cadrel::app::SidebarText {

// Removes spaces (any Unicode space separator) and tabs at both ends; line breaks stay.
QString trimHorizontal(const QString& text);
// The first user-perceived character (extended grapheme cluster), so that an emoji with a
// skin-tone modifier or a joined sequence stays whole; empty for an empty text.
QString firstGrapheme(const QString& text);

} // namespace cadrel::app::SidebarText
