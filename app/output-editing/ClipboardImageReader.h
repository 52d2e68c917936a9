#pragma once

#include "app/output-editing/PastedImage.h"

#include <QList>

class QMimeData;

namespace cadrel::app::ClipboardImageReader {

// The images the user copied: image files (a "text/uri-list" of local files whose content is an
// image), else PNG data ("pasted-image.png"), else TIFF data ("pasted-image.tiff"). Files that
// cannot be read are left out; a copied file list decides even when none of it could be read.
// Formats and sizes are the uploader's business, but files are read with its bounded reader.
QList<PastedImage> read(const QMimeData& data);

// The images of a drop: every local file offered (read with the bounded reader; unreadable ones
// and folders left out), else PNG data, TIFF data or an image as "dropped-image.png" /
// "dropped-image.tiff".
QList<PastedImage> readDrop(const QMimeData& data);

} // namespace cadrel::app::ClipboardImageReader
