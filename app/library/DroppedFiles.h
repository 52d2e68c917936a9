#pragma once

#include <QList>
#include <QUrl>

class QMimeData;

namespace cadrel::app::DroppedFiles {

// The dropped items the library imports: local files only. Anything else (a browser's http
// links, for one) is skipped and never fetched.
QList<QUrl> localFiles(const QList<QUrl>& dropped);
QList<QUrl> localFiles(const QMimeData* data);

} // namespace cadrel::app::DroppedFiles
