/*
 * Turns one placement change into a JSON object, writing an absent parent as an explicit null.
 */
#include "app/sidebar/CollectionMovePlan.h"

#include <QJsonValue>

namespace cadrel::app {

QJsonObject CollectionMovePlan::Change::payload() const {
    return QJsonObject{
        {QStringLiteral("sortOrder"), sortOrder},
        {QStringLiteral("parentId"), parentId ? QJsonValue(*parentId) : QJsonValue(QJsonValue::Null)},
    };
}

} // namespace cadrel::app
