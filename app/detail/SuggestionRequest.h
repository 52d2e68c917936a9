#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

namespace cadrel::app {

// The improvement-suggestion request, built outside the service client: only the bearer token
// and the JSON content type go with it.
struct SuggestionRequest {
    static constexpr int timeoutMs = 60'000;

    // base + "api/prompts/<id>/suggest", with "force=true" for a re-suggestion; none when the
    // base cannot carry it ("Bad URL").
    static std::optional<QUrl> url(const QUrl& baseURL, qint64 promptId, bool force);
    static QNetworkRequest make(const QUrl& url, const QString& token);
    // The message of an answer outside 200–299: the body's JSON "error" string, else the first
    // 200 characters of a non-empty UTF-8 body, else "Failed to get suggestions".
    static QString failureMessage(const QByteArray& body);
};

// A path appended to a base URL after its own path, one "/" between them.
QUrl appendedPath(const QUrl& baseURL, const QString& path);

} // namespace cadrel::app
