// FakeLibrary: collections and their prompt memberships.
#include "tests/support/FakeLibrary.h"

#include "tests/support/FakeClock.h"

#include <QSet>

#include <algorithm>

namespace cadrel::test {

namespace {

// JSON numbers are doubles, and toInteger() falls back to 0 for one that is not whole. So 3
// compares equal and passes, 2.5 is compared with 0 and fails, and 0 itself passes. A string such
// as "3" or a missing value already fails at isDouble().
bool isInteger(const QJsonValue& value) {
    return value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger());
}

} // namespace

// Gives nullptr both for an unknown id and for another user's collection, so callers answer the
// two cases alike. A trashed collection is still returned; callers that need a live one must test
// isLive() themselves.
FakeLibrary::CollectionRecord* FakeLibrary::ownCollection(qint64 userId, qint64 id) {
    const auto it = collections_.find(id);
    return it != collections_.end() && it->ownerId == userId ? &*it : nullptr;
}

// The cast only lets both versions share one lookup; the non-const one does not write to the
// record.
const FakeLibrary::CollectionRecord* FakeLibrary::ownCollection(qint64 userId, qint64 id) const {
    return const_cast<FakeLibrary*>(this)->ownCollection(userId, id);
}

// Builds the reply form on a copy, so the computed fields never enter the stored JSON and cannot
// upset the comparisons that detect a change. With three ids in promptIds, one of them trashed,
// promptCount is 2. The token of an expired link is given as null.
QJsonObject FakeLibrary::collectionJson(const CollectionRecord& record) const {
    QJsonObject json = record.json;
    qint64 count = 0;
    for (qint64 promptId : record.promptIds) {
        const auto it = prompts_.constFind(promptId);
        // Adds 1 or 0. The end check must come first, since a member id may no longer have a
        // prompt to look at.
        count += it != prompts_.constEnd() && isLive(it->json);
    }
    json.insert("promptCount", count);
    json.insert("shareToken",
                shareLive(record.share) ? QJsonValue(record.share->token) : QJsonValue(QJsonValue::Null));
    return json;
}

QJsonArray FakeLibrary::collections(qint64 userId, bool includeDeleted) const {
    QList<const CollectionRecord*> own;
    for (const CollectionRecord& record : collections_) {
        if (record.ownerId == userId && (includeDeleted || isLive(record.json)))
            own.append(&record);
    }
    // Stable, so collections with the same sortOrder stay in the ascending id order of the map:
    // ids 4 and 7, both with sortOrder 0, come out as 4, 7. The order runs over all parents
    // together, not within each one.
    std::stable_sort(own.begin(), own.end(), [](const CollectionRecord* a, const CollectionRecord* b) {
        return a->json.value("sortOrder").toInteger() < b->json.value("sortOrder").toInteger();
    });
    QJsonArray result;
    for (const CollectionRecord* record : own)
        result.append(collectionJson(*record));
    return result;
}

// Returns the raw membership, so it can be longer than promptCount when some prompts are trashed.
// An unknown or foreign collection gives an empty list, the same as one without prompts.
QList<qint64> FakeLibrary::collectionPromptIds(qint64 userId, qint64 collectionId) const {
    const CollectionRecord* record = ownCollection(userId, collectionId);
    return record ? record->promptIds : QList<qint64>();
}

// Final step of createCollection() and saveSharedCollection(), and also the way to seed data. It
// validates nothing: a missing name becomes an empty string, a missing sortOrder becomes 0, and
// parentId is stored as given.
qint64 FakeLibrary::addCollection(qint64 userId, const QJsonObject& fields) {
    const qint64 id = nextId_++;
    const QString now = stamp();
    CollectionRecord& record = collections_[id];
    record.ownerId = userId;
    // QJsonObject drops a key whose value is undefined, so an absent icon or parentId is turned
    // into null to keep the key in the record.
    record.json = QJsonObject{
        {"id", id},
        {"name", fields.value("name").toString()},
        {"icon", fields.contains("icon") ? fields.value("icon") : QJsonValue(QJsonValue::Null)},
        {"parentId", fields.contains("parentId") ? fields.value("parentId") : QJsonValue(QJsonValue::Null)},
        {"sortOrder", fields.value("sortOrder").toInteger()},
        {"createdAt", now},
        {"deletedAt", QJsonValue::Null},
        {"content_updated_at", now}};
    logCollection(id);
    return id;
}

// An unknown collection or a prompt that is already a member is passed over without a log entry,
// so repeating the call changes nothing.
void FakeLibrary::addPromptToCollection(qint64 collectionId, qint64 promptId) {
    const auto it = collections_.find(collectionId);
    if (it == collections_.end() || it->promptIds.contains(promptId))
        return;
    it->promptIds.append(promptId);
    touchCollection(*it);
}

// A membership change alters the collection's prompt count, which other devices learn from the feed.
void FakeLibrary::touchCollection(CollectionRecord& record) {
    // Only the log is told. The stored JSON stays as it is, content_updated_at included, because
    // the count is computed on reading.
    logCollection(record.json.value("id").toInteger());
}

// Walks the tree level by level without including the start. If 2 and 5 lie under 1, and 3 lies
// under 2, then descendants(1) gives 2, 5, 3. The contains() test keeps an id from being queued
// twice, so the walk ends even if the parent links formed a loop.
QList<qint64> FakeLibrary::descendants(qint64 collectionId) const {
    QList<qint64> result;
    QList<qint64> pending{collectionId};
    while (!pending.isEmpty()) {
        const qint64 parent = pending.takeFirst();
        for (auto it = collections_.constBegin(); it != collections_.constEnd(); ++it) {
            // A null parentId would read as 0, so top-level collections are ruled out before the
            // ids are compared.
            if (!it->json.value("parentId").isNull() && it->json.value("parentId").toInteger() == parent &&
                !result.contains(it.key())) {
                result.append(it.key());
                pending.append(it.key());
            }
        }
    }
    return result;
}

// With 3 under 2 and 2 under 1, moving 1 under 3 is refused because descendants(1) holds 3, while
// moving 3 under 1 is fine because descendants(3) is empty.
bool FakeLibrary::wouldCycle(qint64 collectionId, qint64 parentId) const {
    return parentId == collectionId || descendants(collectionId).contains(parentId);
}

FakeReply FakeLibrary::listCollections(qint64 userId, bool deleted) const {
    QJsonArray result;
    for (const QJsonValue& json : collections(userId, true)) {
        // Keeps live records when deleted is false and trashed ones when it is true. The order
        // from collections() is preserved.
        if (isLive(json.toObject()) != deleted)
            result.append(json);
    }
    return FakeReply::ok(result);
}

FakeReply FakeLibrary::createCollection(qint64 userId, const QJsonObject& body) {
    const QString name = body.value("name").toString().trimmed();
    if (name.isEmpty())
        return FakeReply::badRequest("Name is required");
    if (body.contains("icon") && !body.value("icon").isString() && !body.value("icon").isNull())
        return FakeReply::badRequest("icon must be a string");
    QJsonValue parent = body.value("parentId");
    // An undefined value does not equal null, so without this step the sibling search below would
    // match no top-level collection and sortOrder would stay 0.
    if (parent.isUndefined())
        parent = QJsonValue(QJsonValue::Null);
    if (!parent.isNull()) {
        // A foreign parent, an unknown one and a number that is not whole all end as nullptr and
        // get the same 400.
        const CollectionRecord* parentRecord =
            isInteger(parent) ? ownCollection(userId, parent.toInteger()) : nullptr;
        if (!parentRecord || !isLive(parentRecord->json))
            return FakeReply::badRequest("Invalid parent collection");
    }
    // Places the new collection after its siblings: with sortOrder 0 and 4 present it gets 5, and
    // the first child of a parent gets 0. Trashed siblings count too, so a restored one does not
    // share its place with the newcomer.
    qint64 sortOrder = 0;
    for (const CollectionRecord& record : collections_) {
        if (record.ownerId == userId && record.json.value("parentId") == parent)
            sortOrder = std::max(sortOrder, record.json.value("sortOrder").toInteger() + 1);
    }
    const qint64 id = addCollection(
        userId, QJsonObject{{"name", name},
                            {"icon", body.value("icon").isString() ? body.value("icon")
                                                                   : QJsonValue(QJsonValue::Null)},
                            {"parentId", parent},
                            {"sortOrder", sortOrder}});
    return FakeReply::ok(collectionJson(collections_[id]), 201);
}

FakeReply FakeLibrary::updateCollection(qint64 userId, qint64 id, const QJsonObject& body) {
    CollectionRecord* record = ownCollection(userId, id);
    if (!record)
        return FakeReply::notFound("Collection");
    // Edits go to a copy, so a field that fails its check further down leaves the record untouched
    // even when earlier fields were fine. Fields absent from the body keep their value.
    QJsonObject json = record->json;
    if (body.contains("name")) {
        if (body.value("name").toString().trimmed().isEmpty())
            return FakeReply::badRequest("Name is required");
        json.insert("name", body.value("name").toString().trimmed());
    }
    if (body.contains("icon")) {
        if (!body.value("icon").isString() && !body.value("icon").isNull())
            return FakeReply::badRequest("icon must be a string");
        json.insert("icon", body.value("icon"));
    }
    if (body.contains("parentId")) {
        const QJsonValue parent = body.value("parentId");
        if (!parent.isNull()) {
            const CollectionRecord* parentRecord =
                isInteger(parent) ? ownCollection(userId, parent.toInteger()) : nullptr;
            if (!parentRecord || !isLive(parentRecord->json))
                return FakeReply::badRequest("Invalid parent collection");
            // A loop of parents would have no top-level collection above it, so the move is
            // refused before anything is stored.
            if (wouldCycle(id, parent.toInteger()))
                return FakeReply::badRequest("A collection cannot be moved into itself");
        }
        json.insert("parentId", parent);
    }
    if (body.contains("sortOrder")) {
        if (!isInteger(body.value("sortOrder")))
            return FakeReply::badRequest("sortOrder must be an integer");
        json.insert("sortOrder", body.value("sortOrder"));
    }
    // A body that repeats the current values gets a normal reply but no new content_updated_at and
    // no log entry.
    if (json != record->json) {
        json.insert("content_updated_at", stamp());
        record->json = json;
        logCollection(id);
    }
    return FakeReply::ok(collectionJson(*record));
}

// Trashes the collection with its live sub-collections. All of them get one and the same stamp,
// which is what restoreCollection() later uses to tell who was deleted together. Deleting a
// collection that is already trashed succeeds and changes nothing.
FakeReply FakeLibrary::deleteCollection(qint64 userId, qint64 id) {
    CollectionRecord* record = ownCollection(userId, id);
    if (!record)
        return FakeReply::notFound("Collection");
    if (isLive(record->json)) {
        const QString now = stamp();
        for (qint64 member : QList<qint64>{id} + descendants(id)) {
            CollectionRecord& target = collections_[member];
            // A sub-collection trashed earlier keeps its own deletedAt, so restoring this parent
            // will not bring it back.
            if (!isLive(target.json))
                continue;
            target.json.insert("deletedAt", now);
            target.json.insert("content_updated_at", now);
            logCollection(member);
        }
    }
    return FakeReply::ok(QJsonObject{{"success", true}});
}

FakeReply FakeLibrary::restoreCollection(qint64 userId, qint64 id) {
    CollectionRecord* record = ownCollection(userId, id);
    if (!record)
        return FakeReply::notFound("Collection");
    if (!isLive(record->json)) {
        // Sub-collections deleted together with this one come back with it.
        const QJsonValue deletedAt = record->json.value("deletedAt");
        const QString now = stamp();
        const QJsonValue parent = record->json.value("parentId");
        // A parent that is gone or still trashed would leave this collection live but out of
        // reach, so it moves to the top level. contains() has to come first because operator[]
        // would create an empty record for a missing id.
        if (!parent.isNull() &&
            (!collections_.contains(parent.toInteger()) || !isLive(collections_[parent.toInteger()].json)))
            record->json.insert("parentId", QJsonValue::Null);
        for (qint64 member : QList<qint64>{id} + descendants(id)) {
            CollectionRecord& target = collections_[member];
            // Compares with the value saved before the loop, since the first round already clears
            // this record's own stamp. If a child was trashed at 10:00 and the parent at 11:00,
            // only records stamped 11:00 return.
            if (target.json.value("deletedAt") != deletedAt)
                continue;
            target.json.insert("deletedAt", QJsonValue::Null);
            target.json.insert("content_updated_at", now);
            logCollection(member);
        }
    }
    return FakeReply::ok(QJsonObject{{"success", true}});
}

// Removes the collection and everything under it, whether trashed or live. The prompts in them
// stay; only the membership lists go.
FakeReply FakeLibrary::purgeCollection(qint64 userId, qint64 id) {
    if (!ownCollection(userId, id))
        return FakeReply::notFound("Collection");
    // The list is complete before the first removal, so the walk over collections_ is not
    // disturbed by it.
    for (qint64 member : QList<qint64>{id} + descendants(id)) {
        collections_.remove(member);
        logChange(userId, "collection", member, true, true, QString());
    }
    return FakeReply::ok(QJsonObject{{"success", true}});
}

// Works in two passes: the first one checks every entry, the second one writes. An error in the
// last entry therefore leaves the whole order as it was.
FakeReply FakeLibrary::reorderCollections(qint64 userId, const QJsonArray& entries) {
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        if (!entry.isObject() || !isInteger(object.value("id")))
            return FakeReply::badRequest("Each entry needs an integer id");
        if (!ownCollection(userId, object.value("id").toInteger()))
            return FakeReply::notFound(QString("Collection %1").arg(object.value("id").toInteger()));
        if (object.contains("sortOrder") && !isInteger(object.value("sortOrder")))
            return FakeReply::badRequest("sortOrder must be an integer");
        const QJsonValue parent = object.value("parentId");
        // An explicit null moves the collection to the top level, while an entry without the key
        // leaves the parent alone.
        if (object.contains("parentId") && !parent.isNull() &&
            (!isInteger(parent) || !ownCollection(userId, parent.toInteger()) ||
             wouldCycle(object.value("id").toInteger(), parent.toInteger())))
            return FakeReply::badRequest("Invalid parent collection");
    }
    // One stamp serves the whole batch, so records moved by the same request carry the same time.
    const QString now = stamp();
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        const qint64 id = object.value("id").toInteger();
        QJsonObject json = collections_[id].json;
        if (object.contains("sortOrder"))
            json.insert("sortOrder", object.value("sortOrder"));
        if (object.contains("parentId"))
            json.insert("parentId", object.value("parentId"));
        // Clients may send the full list to swap two places. If five entries arrive and two differ
        // from what is stored, only those two are stamped and logged.
        if (json != collections_[id].json) {
            json.insert("content_updated_at", now);
            collections_[id].json = json;
            logCollection(id);
        }
    }
    return FakeReply::ok(QJsonObject{{"success", true}});
}

FakeReply FakeLibrary::collectionPrompts(qint64 userId, qint64 id) const {
    const CollectionRecord* record = ownCollection(userId, id);
    if (!record)
        return FakeReply::notFound("Collection");
    QJsonArray result;
    // Applies the same filter as the count in collectionJson(), so the number of prompts returned
    // matches promptCount.
    for (qint64 promptId : record->promptIds) {
        const auto it = prompts_.constFind(promptId);
        if (it != prompts_.constEnd() && isLive(it->json))
            result.append(it->json);
    }
    return FakeReply::ok(result);
}

FakeReply FakeLibrary::addToCollection(qint64 userId, qint64 id, const QJsonObject& body) {
    CollectionRecord* record = ownCollection(userId, id);
    if (!record)
        return FakeReply::notFound("Collection");
    if (!isInteger(body.value("promptId")))
        return FakeReply::badRequest("promptId is required");
    const qint64 promptId = body.value("promptId").toInteger();
    // Both the collection and the prompt must belong to the caller, because
    // addPromptToCollection() checks neither.
    if (!ownPrompt(userId, promptId))
        return FakeReply::notFound("Prompt");
    addPromptToCollection(id, promptId);
    return FakeReply::ok(QJsonObject{{"success", true}});
}

FakeReply FakeLibrary::removeFromCollection(qint64 userId, qint64 id, qint64 promptId) {
    CollectionRecord* record = ownCollection(userId, id);
    if (!record)
        return FakeReply::notFound("Collection");
    // Nothing is logged when the prompt was not a member, and the reply is still a success. The
    // prompt itself is not looked up, so the id of one that no longer exists can be taken out as
    // well.
    if (record->promptIds.removeAll(promptId) > 0)
        touchCollection(*record);
    return FakeReply::ok(QJsonObject{{"success", true}});
}

} // namespace cadrel::test
