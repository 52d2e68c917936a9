/*
 * Extracts images from clipboard or drop data, trying sources in a fixed order and stopping at the
 * first kind present. File contents come through ImageUploader::readFile, while raw PNG or TIFF
 * bytes are passed on undecoded under a made-up file name. An empty list means nothing usable was
 * found.
 */
#include "app/output-editing/ClipboardImageReader.h"

#include "app/output-editing/ImageUploader.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace cadrel::app::ClipboardImageReader {

namespace {

// The database object is static so that it is built once, not for each file.
bool isImageFile(const QString& path) {
    static const QMimeDatabase database;
    return database.mimeTypeForFile(path).name().startsWith(QLatin1String("image/"));
}

} // namespace

QList<PastedImage> read(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile() && isImageFile(url.toLocalFile()))
            files << url.toLocalFile();
    }
    // Only image files count here, so a copied text file falls through to the image data below.
    if (!files.isEmpty()) {
        QList<PastedImage> images;
        for (const QString& path : files) {
            if (std::optional<PastedImage> image = ImageUploader::readFile(path))
                images << std::move(*image);
        }
        return images;
    }
    if (data.hasFormat(QStringLiteral("image/png")))
        return {PastedImage{data.data(QStringLiteral("image/png")), QStringLiteral("pasted-image.png"), {}}};
    if (data.hasFormat(QStringLiteral("image/tiff")))
        return {
            PastedImage{data.data(QStringLiteral("image/tiff")), QStringLiteral("pasted-image.tiff"), {}}};
    return {};
}

// Unlike read(), this does not filter files by type. Any URL settles the matter: a web address
// dropped together with PNG data gives an empty list.
QList<PastedImage> readDrop(const QMimeData& data) {
    if (data.hasUrls()) {
        QList<PastedImage> images;
        for (const QUrl& url : data.urls()) {
            if (!url.isLocalFile())
                continue;
            if (std::optional<PastedImage> image = ImageUploader::readFile(url.toLocalFile()))
                images << std::move(*image);
        }
        return images;
    }
    if (data.hasFormat(QStringLiteral("image/png")))
        return {PastedImage{data.data(QStringLiteral("image/png")), QStringLiteral("dropped-image.png"), {}}};
    if (data.hasFormat(QStringLiteral("image/tiff")))
        return {
            PastedImage{data.data(QStringLiteral("image/tiff")), QStringLiteral("dropped-image.tiff"), {}}};
    // Last resort for data offered only as a decoded image: it is encoded as PNG in memory, and a
    // failed encoding ends in the empty list.
    if (data.hasImage()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (qvariant_cast<QImage>(data.imageData()).save(&buffer, "PNG"))
            return {PastedImage{png, QStringLiteral("dropped-image.png"), {}}};
    }
    return {};
}

} // namespace cadrel::app::ClipboardImageReader
