#pragma once

#include <QString>

namespace cadrel::app {

// The identity providers a browser sign-in can go through.
enum class WebSignInProvider { google, apple };

// "Google" or "Apple", as every message about the attempt names it.
QString displayName(WebSignInProvider provider);

} // namespace cadrel::app
