/*
 * Turns a collection id into drag data and back, and yields nothing when the dropped data lacks
 * this format or its JSON does not hold a usable id.
 */
#include "app/sidebar/DraggedCollectionID.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

#include <cmath>

namespace cadrel::app {

QString DraggedCollectionID::mimeType() {
    return QStringLiteral("application/x-cadrel-collection-id");
}

QByteArray DraggedCollectionID::toJson() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), id}}).toJson(QJsonDocument::Compact);
}

std::optional<DraggedCollectionID> DraggedCollectionID::fromJson(const QByteArray& bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QStringLiteral("id"));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // JSON numbers are read as doubles, so whole numbers are found by truncation: 42.0 passes,
    // 42.5 truncates to 42 and is refused. The magnitude limit is 2^53, which also keeps the cast
    // to qint64 within range.
    if (std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return DraggedCollectionID{static_cast<qint64>(number)};
}

QMimeData* DraggedCollectionID::toMimeData() const {
    auto* data = new QMimeData;
    data->setData(mimeType(), toJson());
    return data;
}

std::optional<DraggedCollectionID> DraggedCollectionID::fromMimeData(const QMimeData* data) {
    if (!data || !data->hasFormat(mimeType()))
        return std::nullopt;
    return fromJson(data->data(mimeType()));
}

} // namespace cadrel::app
