#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace cadrel::app {

// The onboarding report, sent outside the service client: only the JSON content type and the
// bearer token go with it.
struct OnboardingRequest {
    static constexpr int timeoutMs = 60'000;

    // The base URL with "api/onboarding/complete" appended after its own path, one slash between.
    static QUrl url(const QUrl& baseURL);
    static QNetworkRequest make(const QUrl& baseURL, const QString& token);
    // {"useCases": [...], "experience": "...", "templateIds": []}, compact.
    static QByteArray body(const QStringList& useCases, const QString& experience);
};

} // namespace cadrel::app
