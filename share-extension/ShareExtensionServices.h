#pragma once

#include "core/api/TokenStore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace cadrel::app {

// What the share sheet needs of the program: its network access and where each save's client
// reads the token. Without `makeTokenStore` (or when it gives nothing) that is the keyring item
// the application signs in to, so the program sees the application's session. While the file at
// `owedSignOutMarker` says a sign-out's removal from the keyring is owed, the token it was owed
// for is not read; nor is any while one of `libraryFiles` (the places the application keeps its
// library) has a sign-out's wipe owed: a sign-out cut short before it recorded the removal.
struct ShareExtensionServices {
    QNetworkAccessManager& network;
    std::function<std::unique_ptr<core::TokenStore>()> makeTokenStore;
    QString owedSignOutMarker;
    QStringList libraryFiles = {};
};

} // namespace cadrel::app
