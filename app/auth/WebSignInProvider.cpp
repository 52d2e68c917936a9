/*
 * Gives the provider name used in messages, or an empty string for a value outside the
 * enumeration.
 */
#include "app/auth/WebSignInProvider.h"

namespace cadrel::app {

QString displayName(WebSignInProvider provider) {
    switch (provider) {
    case WebSignInProvider::google:
        return QStringLiteral("Google");
    case WebSignInProvider::apple:
        return QStringLiteral("Apple");
    }
    return {};
}

} // namespace cadrel::app
