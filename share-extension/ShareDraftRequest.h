#pragma once

#include "core/api/APIClientConfig.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace cadrel::app {

// What a save sends: the draft prompt's body and the client configuration the share program uses.
class ShareDraftRequest {
public:
    // The request's JSON: exactly {title, prompt, outputType "text", isDraft true}, title and text
    // as they are. A shared text may be tens of megabytes, so it is escaped straight into one
    // buffer of the exact size, with no JSON value or second copy of it on the way.
    static QByteArray body(const QString& title, const QString& text);

    // The application's service address (CRAPIBaseURL, else the built-in one), so a shared prompt
    // goes to the service the application syncs with, and this program's own version values.
    static core::APIClientConfig clientConfig();
    static core::APIClientConfig clientConfig(const QUrl& baseURL,
                                              const std::optional<QString>& shortVersion);

    // "CadrelMacShareExtension/<short version>", "0" when the program carries none.
    static QString userAgent(const std::optional<QString>& shortVersion);
};

} // namespace cadrel::app
