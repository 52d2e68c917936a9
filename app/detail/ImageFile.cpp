/*
 * Loads a chosen image into memory, running the cheap checks on path, type and size before opening
 * the file, and returns a message at the first one that fails.
 */
#include "app/detail/ImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace cadrel::app::ImageFile {

namespace {

const QString tooLarge = QStringLiteral("Images must be under 10 MB.");

bool supported(const QFileInfo& info) {
    static const QStringList suffixes{"png", "jpg", "jpeg", "gif", "bmp", "webp"};
    // Only the part after the last dot counts, in lower case, so "Photo.JPG" passes.
    return suffixes.contains(info.suffix().toLower());
}

} // namespace

std::variant<QByteArray, QString> read(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The file \u201C%1\u201D does not exist.").arg(info.fileName());
    if (!info.isFile())
        return QStringLiteral("\u201C%1\u201D is not a regular file.").arg(info.fileName());
    if (!supported(info))
        return QStringLiteral("Only PNG, JPEG, GIF, BMP, and WebP are supported.");
    if (info.size() > maximumBytes)
        return tooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // The file may have grown since it was measured: never read past the limit.
    QByteArray bytes = file.read(maximumBytes + 1);
    // One byte more than the limit was requested, so a file of exactly 10,485,760 bytes passes and
    // a larger one shows itself.
    if (bytes.size() > maximumBytes)
        return tooLarge;
    // A failed read can return few or no bytes, so the error state decides, not the length.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return bytes;
}

} // namespace cadrel::app::ImageFile
