#pragma once

#include <QString>

namespace cadrel::app {

// A menu item's text from a fixed title or from data: "&" stands for itself, never a mnemonic
// (Qt would show "Fill Variables & Copy" as "Fill Variables _Copy").
QString menuText(const QString& text);

} // namespace cadrel::app
