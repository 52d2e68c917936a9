#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

namespace cadrel::app {

// The drag payload of a collection: its service id, carried as the JSON object {"id":42} under a
// MIME type of the application's own, so that only the sidebar's rows accept it.
struct DraggedCollectionID {
    qint64 id = 0;

    static QString mimeType();

    QByteArray toJson() const;
    // Nothing unless the bytes are a JSON object whose "id" is a whole number.
    static std::optional<DraggedCollectionID> fromJson(const QByteArray& bytes);

    // New drag data holding this payload; the caller owns it (usually handing it to a QDrag).
    QMimeData* toMimeData() const;
    static std::optional<DraggedCollectionID> fromMimeData(const QMimeData* data);
};

} // namespace cadrel::app
