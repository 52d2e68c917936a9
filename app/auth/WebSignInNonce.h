#pragma once

#include <QString>

namespace cadrel::app {

// A fresh client nonce for one web sign-in: `byteCount` bytes from the system's secure random
// source, as lowercase hexadecimal (two digits per byte).
QString makeWebSignInNonce(int byteCount = 32);

} // namespace cadrel::app
