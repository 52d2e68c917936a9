#pragma once

#include "app/output-editing/PastedImage.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

class QNetworkAccessManager;
class QWidget;

namespace cadrel::core {
class APIClient;
}

namespace cadrel::app::ImageUploader {

// Inclusive: an image of exactly this many bytes may be uploaded.
inline constexpr qint64 maximumBytes = 10'485'760;
inline constexpr int timeoutMs = 60'000;

QString tooLargeMessage();
QString unsupportedFormatMessage();

// The MIME type of PNG, JPEG, GIF, BMP or WebP bytes, told from their first 12 bytes.
std::optional<QString> sniffMIMEType(const QByteArray& data);

// The bytes and name to upload: supported formats unchanged, TIFF re-encoded as PNG (the name's
// extension becomes ".png", "pasted-image.png" when no name is left); nothing otherwise.
std::optional<std::pair<QByteArray, QString>> normalizedForUpload(const QByteArray& data,
                                                                  const QString& filename);

// The request to POST to "api/upload": bearer token and JSON content type only, 60 s time-out,
// and a redirect may only stay on the same origin (the token must not travel elsewhere).
QNetworkRequest request(const QUrl& baseURL, const QString& token);
// {"base64", "filename", "contentType"}.
QByteArray body(const QByteArray& data, const QString& filename, const QString& contentType);

// The returned address as received, or the message to show (and the network's own words behind
// it, for a tooltip).
struct Outcome {
    std::optional<QString> url;
    QString error;
    QString errorDetail;

    static Outcome failed(const QString& error, const QString& detail = QString()) {
        return {std::nullopt, error, detail};
    }
};
// Reads the service's answer (status 0 when the answer was not HTTP).
Outcome interpret(int status, const QByteArray& answer);

// Checks size, then format, then sign-in, and only then sends.
QCoro::Task<Outcome> upload(QByteArray data, QString filename, const core::APIClient& client,
                            QNetworkAccessManager& network);

// Reads an image file chosen, pasted or dropped: regular files only (never a FIFO or a device,
// also behind a symlink), the size checked before anything is read. Absent when the file cannot
// be read; an image carrying "<name>: Images must be under 10 MB." when it is too large.
std::optional<PastedImage> readFile(const QString& path);

// The modal file chooser: PNG, JPEG, GIF, BMP and WebP files; its confirm button reads "Upload". It
// opens in the user's Pictures folder, or the home folder when there is none.
QStringList pick(QWidget* parent, bool allowsMultiple);

} // namespace cadrel::app::ImageUploader
