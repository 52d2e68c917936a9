/*
 * Uploads one image to the service and turns the reply into an address or a message to show. The
 * format is told from the bytes and not from the file name, both when data is prepared and again
 * just before sending. TIFF data has to go through normalizedForUpload first, because upload()
 * refuses it. upload() then builds the request and the JSON body, waits for the reply and leaves
 * its reading to interpret(). Choosing and reading files are separate steps that come before.
 */
#include "app/output-editing/ImageUploader.h"

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/SingleSendWrite.h"
#include "core/api/TransportError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>

#include <qcoro/qcoronetworkreply.h>

#include <array>

namespace cadrel::app::ImageUploader {

namespace {

struct Signature {
    const char* mime;
    QByteArray lead;
};

// Built on the first call and shared afterwards. The leads all differ in their first byte, so at
// most one entry can match and their order does not matter.
const std::array<Signature, 5>& signatures() {
    static const std::array<Signature, 5> table{{
        {"image/png", QByteArray::fromHex("89504E470D0A1A0A")},
        {"image/jpeg", QByteArray::fromHex("FFD8FF")},
        {"image/gif", QByteArray("GIF8")},
        {"image/bmp", QByteArray("BM")},
        {"image/webp", QByteArray("RIFF")},
    }};
    return table;
}

// TIFF files come in two byte orders, each with its own four-byte lead; either is accepted.
bool isTIFF(const QByteArray& data) {
    const QByteArray head = data.left(4);
    return head == QByteArray::fromHex("49492A00") || head == QByteArray::fromHex("4D4D002A");
}

// The name without its extension (the part after the last dot of the last component, when that
// dot is not the first character).
QString baseName(const QString& filename) {
    const qsizetype slash = filename.lastIndexOf(u'/');
    const qsizetype dot = filename.lastIndexOf(u'.');
    // Without a slash, slash is -1 and the dot must be past position 0: "a.png" becomes "a", while
    // ".png" stays whole. A dot in a folder name lies before the slash and is ignored.
    if (dot > slash + 1)
        return filename.left(dot);
    return filename;
}

} // namespace

QString tooLargeMessage() {
    return QStringLiteral("Images must be under 10 MB.");
}

QString unsupportedFormatMessage() {
    return QStringLiteral("Only PNG, JPEG, GIF, BMP, and WebP are supported.");
}

std::optional<QString> sniffMIMEType(const QByteArray& data) {
    const QByteArray head = data.left(12);
    for (const Signature& entry : signatures()) {
        if (!head.startsWith(entry.lead))
            continue;
        if (QLatin1String(entry.mime) != QLatin1String("image/webp"))
            return QString::fromLatin1(entry.mime);
        // RIFF is a container that WAV and AVI files use too, so the four bytes from offset 8 must
        // also read WEBP. Data shorter than 12 bytes cannot pass and ends as unsupported.
        if (head.size() == 12 && head.mid(8, 4) == "WEBP")
            return QString::fromLatin1(entry.mime);
    }
    return std::nullopt;
}

std::optional<std::pair<QByteArray, QString>> normalizedForUpload(const QByteArray& data,
                                                                  const QString& filename) {
    // Passed on without decoding, so the image keeps its exact bytes, including the frames of an
    // animated GIF.
    if (sniffMIMEType(data))
        return std::make_pair(data, filename);
    if (!isTIFF(data))
        return std::nullopt;
    // The result is null for damaged data and also when Qt has no TIFF plugin installed; both end
    // as unsupported.
    const QImage image = QImage::fromData(data, "TIFF");
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    QString name = baseName(filename);
    // Only an empty filename leads here, because baseName cuts only at a dot with a character
    // before it.
    if (name.isEmpty())
        name = QStringLiteral("pasted-image");
    return std::make_pair(png, name + QStringLiteral(".png"));
}

QNetworkRequest request(const QUrl& baseURL, const QString& token) {
    QUrl url = baseURL;
    QString path = url.path();
    // The base address may have a path of its own: "/sub" gives "/sub/api/upload", and an empty
    // path gives "/api/upload".
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QStringLiteral("api/upload"));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Counts time in which no bytes move, not the length of the whole transfer, so a slow but
    // steady upload is not cut off.
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QByteArray body(const QByteArray& data, const QString& filename, const QString& contentType) {
    return QJsonDocument(QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(data.toBase64())},
                                     {QStringLiteral("filename"), filename},
                                     {QStringLiteral("contentType"), contentType}})
        .toJson(QJsonDocument::Compact);
}

Outcome interpret(int status, const QByteArray& answer) {
    // An answer that is not a JSON object becomes an empty one, so an HTML error page ends in the
    // fixed messages below.
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    if (status >= 200 && status <= 299) {
        const QJsonValue url = object.value(QLatin1String("url"));
        if (url.isString())
            return {url.toString(), {}, {}};
        return Outcome::failed(QStringLiteral("Unexpected response from /api/upload"));
    }
    const QJsonValue error = object.value(QLatin1String("error"));
    return Outcome::failed(error.isString() ? error.toString() : QStringLiteral("Upload failed"));
}

// The bytes and the name are taken by value because the coroutine can outlive the caller's
// variables. client and network are references and must stay alive until the task ends.
QCoro::Task<Outcome> upload(QByteArray data, QString filename, const core::APIClient& client,
                            QNetworkAccessManager& network) {
    if (data.size() > maximumBytes)
        co_return Outcome::failed(tooLargeMessage());
    const std::optional<QString> mime = sniffMIMEType(data);
    if (!mime)
        co_return Outcome::failed(unsupportedFormatMessage());
    const std::optional<QString> token = client.currentToken();
    if (!token)
        co_return Outcome::failed(core::APIError::unauthorized().errorDescription());
    const QNetworkRequest req = request(client.getBaseURL(), *token);
    QPointer<QNetworkReply> reply =
        core::SingleSendWrite::send(network, req, "POST", body(data, filename, *mime));
    // The body already holds the image as base64, a third larger (10,485,760 bytes become
    // 13,981,016 characters), so the raw bytes are released before the wait.
    data.clear();
    co_await reply.get();
    // The reply can be destroyed during the wait, for example together with its network manager;
    // the QPointer is null then.
    if (!reply)
        co_return Outcome::failed(QStringLiteral("Upload failed"));
    // Deletion happens only once control is back in the event loop. Nothing below waits again, so
    // the reply can still be read; a co_await added after this line would break that.
    reply->deleteLater();
    // Qt also reports a network error for HTTP statuses such as 404, so the status is looked at
    // first and the service's own message can reach interpret().
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // Below HTTP: no connection, time-out, TLS, or a refused redirect to another origin.
        if (const QNetworkReply::NetworkError error = core::SingleSendWrite::error(*reply);
            error != QNetworkReply::NoError) {
            const core::TransportError failure(error, core::SingleSendWrite::errorString(*reply));
            co_return Outcome::failed(failure.description(), failure.detail());
        }
        co_return Outcome::failed(QStringLiteral("Upload failed"));
    }
    co_return interpret(status.toInt(), reply->readAll());
}

std::optional<PastedImage> readFile(const QString& path) {
    const QFileInfo info(path);
    // isFile() follows symlinks and is false for FIFOs, sockets and devices.
    if (!info.isFile())
        return std::nullopt;
    const QString name = info.fileName();
    if (info.size() > maximumBytes)
        return PastedImage{{}, name, name + QStringLiteral(": ") + tooLargeMessage()};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file may have grown since it was measured: never hold more than the limit.
    QByteArray bytes = file.read(maximumBytes + 1);
    // A failed read can return empty bytes just as an empty file does; error() tells them apart.
    // An empty file is returned as an image without bytes, which upload() refuses as an
    // unsupported format.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.size() > maximumBytes)
        return PastedImage{{}, name, name + QStringLiteral(": ") + tooLargeMessage()};
    return PastedImage{std::move(bytes), name, std::nullopt};
}

namespace {

QString startFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Qt may name a Pictures folder that does not exist, hence the check on disk.
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

} // namespace

QStringList pick(QWidget* parent, bool allowsMultiple) {
    QFileDialog dialog(parent, QString(), startFolder());
    dialog.setFileMode(allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setWindowTitle(allowsMultiple ? QStringLiteral("Choose images to upload (\u2264 10 MB each)")
                                         : QStringLiteral("Choose an image to upload (\u2264 10 MB)"));
    // The filter goes by file name only, so a chosen file can still hold another format;
    // sniffMIMEType decides on the bytes.
    dialog.setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Upload"));
    // exec() runs its own event loop, so timers and network replies go on while the dialog is
    // open.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace cadrel::app::ImageUploader
