#pragma once

#include "core/models/User.h"

#include <QString>

// What the sidebar's account footer shows of the signed-in user.
namespace cadrel::app::SidebarAccount {

// The user's name when present, else the user name.
QString displayName(const core::User& user);
// The upper-cased first characters of the first two space-separated words of the display name;
// without any word, the user name's first character, or "?" when that is empty too.
QString initials(const core::User& user);

} // namespace cadrel::app::SidebarAccount
