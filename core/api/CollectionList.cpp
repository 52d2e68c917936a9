/*
 * Sorts the elements of the service's JSON list into readable collections and unreadable records,
 * keeping their order within both. Lookups scan these lists and return pointers into them, valid
 * only while the lists stay unchanged.
 */
#include "core/api/CollectionList.h"

#include "core/api/DecodingError.h"
#include "core/api/ResponseDecoding.h"

#include <QJsonArray>

#include <cmath>

namespace cadrel::core {

namespace {

std::optional<qint64> readableId(const QJsonObject& object) {
    const QJsonValue value = object.value(QStringLiteral("id"));
    // Only a whole number counts as an id: 12 passes, while 12.5 or the text "12" leaves the id
    // unknown.
    if (!value.isDouble() || std::floor(value.toDouble()) != value.toDouble())
        return std::nullopt;
    return value.toInteger();
}

} // namespace

const PromptCollection* CollectionList::find(qint64 id) const {
    for (const PromptCollection& collection : collections) {
        if (collection.id == id)
            return &collection;
    }
    return nullptr;
}

const CollectionList::Unreadable* CollectionList::findUnreadable(qint64 id) const {
    const Unreadable* withoutId = nullptr;
    for (const Unreadable& record : unreadable) {
        if (record.id == id)
            return &record;
        // Only a fallback, since a later record may match exactly: with ids (none, 7), asking for
        // 7 gives the second record and asking for 9 the first.
        if (!record.id && !withoutId)
            withoutId = &record;
    }
    return withoutId;
}

CollectionList CollectionList::decode(const QByteArray& body) {
    const QJsonValue value = ResponseDecoding::json(body);
    if (!value.isArray())
        throw DecodingError(QStringLiteral("expected a list"));
    CollectionList list;
    for (const QJsonValue& element : value.toArray()) {
        QString error;
        if (std::optional<PromptCollection> collection = PromptCollection::fromJson(element, &error)) {
            list.collections.append(std::move(*collection));
            continue;
        }
        // An element that is no object becomes an empty one here, so it is still recorded, with
        // neither id nor name.
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        list.unreadable.append(Unreadable{readableId(object),
                                          name.isString() ? std::optional(name.toString()) : std::nullopt,
                                          QString::fromUtf8(DecodingError(error).what())});
    }
    return list;
}

} // namespace cadrel::core
