/*
 * Reduces a drop to its valid local file URLs, keeping their order and duplicates; null data or
 * data without URLs gives an empty list.
 */
#include "app/library/DroppedFiles.h"

#include <QMimeData>

namespace cadrel::app::DroppedFiles {

QList<QUrl> localFiles(const QList<QUrl>& dropped) {
    QList<QUrl> files;
    for (const QUrl& url : dropped) {
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url);
    }
    return files;
}

QList<QUrl> localFiles(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    return localFiles(data->urls());
}

} // namespace cadrel::app::DroppedFiles
