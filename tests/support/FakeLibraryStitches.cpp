// FakeLibrary: stitches (ordered chains of prompts) and the template gallery.
#include "tests/support/FakeLibrary.h"

#include <algorithm>

namespace cadrel::test {

// Gives null both for an unknown id and for another user's stitch, so callers answer the same 404
// in either case. A deleted stitch is still returned; each caller decides whether the deleted flag
// matters.
FakeLibrary::StitchRecord* FakeLibrary::ownStitch(qint64 userId, qint64 id) {
    const auto it = stitches_.find(id);
    return it != stitches_.end() && it->ownerId == userId ? &*it : nullptr;
}

// The cast only borrows the lookup above, which changes no record, and the result is const again.
const FakeLibrary::StitchRecord* FakeLibrary::ownStitch(qint64 userId, qint64 id) const {
    return const_cast<FakeLibrary*>(this)->ownStitch(userId, id);
}

// The prompt previews are built afresh from promptIds on each call and are not kept in the record,
// so a later edit to a prompt shows up here without touching the stitch.
QJsonObject FakeLibrary::stitchJson(const StitchRecord& record) const {
    QJsonObject json = record.json;
    QJsonArray previews;
    for (qint64 promptId : record.promptIds) {
        const auto it = prompts_.constFind(promptId);
        // Prompts that are gone or not live are left out of the answer but stay in promptIds, so
        // one that becomes live again reappears in its old place.
        if (it == prompts_.constEnd() || !isLive(it->json))
            continue;
        // The position counts the previews added so far, not the index in promptIds: for ids 5, 6,
        // 7 with 6 not live, 5 gets position 0 and 7 gets position 1.
        previews.append(QJsonObject{{"id", promptId},
                                    {"title", it->json.value("title")},
                                    {"promptText", it->json.value("prompt")},
                                    {"outputType", it->json.value("outputType")},
                                    {"tags", it->json.value("tags")},
                                    {"position", previews.size()}});
    }
    json.insert("prompts", previews);
    return json;
}

QJsonObject FakeLibrary::stitchSummary(const StitchRecord& record) const {
    QJsonObject json = record.json;
    // Counts the previews rather than promptIds, so the number agrees with what getStitch shows:
    // three ids with one not live give 2.
    json.insert("promptCount", stitchJson(record).value("prompts").toArray().size());
    return json;
}

QJsonArray FakeLibrary::stitches(qint64 userId, bool includeDeleted) const {
    QJsonArray result;
    for (const StitchRecord& record : stitches_) {
        if (record.ownerId == userId && (includeDeleted || !record.deleted))
            result.append(stitchJson(record));
    }
    return result;
}

// Returns the error text, or nullopt with the ids in out, in the order sent and with duplicates
// kept. An empty array is valid; a missing value is not an array and fails. After an error out may
// hold the ids before the bad one, so callers must not use it then.
std::optional<QString> FakeLibrary::validStitchPrompts(qint64 userId, const QJsonValue& ids,
                                                       QList<qint64>& out) const {
    if (!ids.isArray())
        return QString("promptIds must be an array of prompt ids");
    out.clear();
    for (const QJsonValue& id : ids.toArray()) {
        // The type check comes first because toInteger gives 0 for anything that is not a whole
        // number, which would turn a string into a lookup of prompt 0.
        if (!id.isDouble() || !ownPrompt(userId, id.toInteger()))
            return QString("Unknown prompt %1").arg(id.toVariant().toString());
        out.append(id.toInteger());
    }
    return std::nullopt;
}

// Stores promptIds unchecked; createStitch validates them first.
qint64 FakeLibrary::addStitch(qint64 userId, const QString& title, const QList<qint64>& promptIds) {
    // Stitches and templates draw from the same counter, so their ids never collide.
    const qint64 id = nextId_++;
    const QString now = stamp();
    StitchRecord& record = stitches_[id];
    record.ownerId = userId;
    record.promptIds = promptIds;
    record.json = QJsonObject{
        {"id", id},       {"title", title},   {"separator", "\n\n"}, {"shareToken", QJsonValue::Null},
        {"copyCount", 0}, {"createdAt", now}, {"updatedAt", now},    {"content_updated_at", now}};
    // Only the id is passed on, so the record is filled in before the change is logged.
    logStitch(id);
    return id;
}

FakeReply FakeLibrary::listStitches(qint64 userId) const {
    QList<const StitchRecord*> own;
    for (const StitchRecord& record : stitches_) {
        if (record.ownerId == userId && !record.deleted)
            own.append(&record);
    }
    // Newest first, comparing the stamps as text. The stable sort keeps stitches with equal stamps
    // in the order of the container.
    std::stable_sort(own.begin(), own.end(), [](const StitchRecord* a, const StitchRecord* b) {
        return a->json.value("updatedAt").toString() > b->json.value("updatedAt").toString();
    });
    QJsonArray result;
    for (const StitchRecord* record : own)
        result.append(stitchSummary(*record));
    return FakeReply::ok(result);
}

FakeReply FakeLibrary::getStitch(qint64 userId, qint64 id) const {
    const StitchRecord* record = ownStitch(userId, id);
    if (!record || record->deleted)
        return FakeReply::notFound("Stitch");
    return FakeReply::ok(stitchJson(*record));
}

FakeReply FakeLibrary::createStitch(qint64 userId, const QJsonObject& body) {
    QList<qint64> promptIds;
    // Both checks run before addStitch, so a rejected body leaves no record and uses up no id.
    if (const auto error = validStitchPrompts(userId, body.value("promptIds"), promptIds))
        return FakeReply::badRequest(*error);
    if (body.contains("title") && !body.value("title").isString())
        return FakeReply::badRequest("title must be a string");
    // An absent title reads as an empty string, so a missing, empty or blank title all end up as
    // "Untitled stitch".
    const QString title = body.value("title").toString().trimmed();
    const qint64 id = addStitch(userId, title.isEmpty() ? "Untitled stitch" : title, promptIds);
    return FakeReply::ok(stitchJson(stitches_[id]), 201);
}

FakeReply FakeLibrary::updateStitch(qint64 userId, qint64 id, const QJsonObject& body) {
    StitchRecord* record = ownStitch(userId, id);
    if (!record || record->deleted)
        return FakeReply::notFound("Stitch");
    if ((body.contains("title") && !body.value("title").isString()) ||
        (body.contains("separator") && !body.value("separator").isString()))
        return FakeReply::badRequest("title and separator must be strings");
    // The edits go into a copy, so that the comparison below can tell whether anything really
    // changed.
    QJsonObject json = record->json;
    // A blank title is ignored and the old one stays, whereas an empty separator is accepted as a
    // value.
    if (body.contains("title") && !body.value("title").toString().trimmed().isEmpty())
        json.insert("title", body.value("title").toString().trimmed());
    if (body.contains("separator"))
        json.insert("separator", body.value("separator"));
    // A body that changes nothing still answers 200, but moves no stamp and logs nothing.
    if (json != record->json) {
        const QString now = stamp();
        json.insert("updatedAt", now);
        json.insert("content_updated_at", now);
        record->json = json;
        logStitch(id);
    }
    return FakeReply::ok(stitchJson(*record));
}

FakeReply FakeLibrary::setStitchPrompts(qint64 userId, qint64 id, const QJsonObject& body) {
    StitchRecord* record = ownStitch(userId, id);
    if (!record || record->deleted)
        return FakeReply::notFound("Stitch");
    // The new ids are collected in a local list, so a rejected body leaves the stored chain as it
    // was.
    QList<qint64> promptIds;
    if (const auto error = validStitchPrompts(userId, body.value("promptIds"), promptIds))
        return FakeReply::badRequest(*error);
    const QString now = stamp();
    // Replaces the whole chain; an empty array clears it. Unlike updateStitch there is no
    // comparison, so sending the same ids again still moves the stamps and logs a change.
    record->promptIds = promptIds;
    record->json.insert("updatedAt", now);
    record->json.insert("content_updated_at", now);
    logStitch(id);
    return FakeReply::ok(stitchJson(*record));
}

FakeReply FakeLibrary::deleteStitch(qint64 userId, qint64 id) {
    StitchRecord* record = ownStitch(userId, id);
    if (!record)
        return FakeReply::notFound("Stitch");
    // Deleting twice succeeds both times, but only the first call stamps and logs. The record
    // stays in the container so that restoreStitch can bring it back.
    if (!record->deleted) {
        record->deleted = true;
        // updatedAt is left alone here and in restoreStitch, so a restored stitch returns to its
        // former place in listStitches.
        record->json.insert("content_updated_at", stamp());
        logStitch(id);
    }
    return FakeReply::ok(QJsonObject{{"success", true}});
}

FakeReply FakeLibrary::restoreStitch(qint64 userId, qint64 id) {
    StitchRecord* record = ownStitch(userId, id);
    if (!record)
        return FakeReply::notFound("Stitch");
    if (record->deleted) {
        record->deleted = false;
        record->json.insert("content_updated_at", stamp());
        logStitch(id);
    }
    return FakeReply::ok(QJsonObject{{"success", true}});
}

FakeReply FakeLibrary::trackStitchCopy(qint64 userId, qint64 id) {
    StitchRecord* record = ownStitch(userId, id);
    if (!record || record->deleted)
        return FakeReply::notFound("Stitch");
    // Counting a copy is logged but moves neither stamp, so copying does not reorder the list.
    record->json.insert("copyCount", record->json.value("copyCount").toInteger() + 1);
    logStitch(id);
    return FakeReply::ok(QJsonObject{{"success", true}, {"copyCount", record->json.value("copyCount")}});
}

// ---- templates -----------------------------------------------------------------------------

qint64 FakeLibrary::addTemplate(const QJsonObject& fields, std::optional<qint64> ownerId) {
    const qint64 id = nextId_++;
    TemplateRecord& record = templates_[id];
    record.ownerId = ownerId;
    // The service's database keeps the system flag as 0/1.
    record.json = QJsonObject{
        {"id", id},
        {"title", fields.value("title").toString()},
        {"description",
         fields.contains("description") ? fields.value("description") : QJsonValue(QJsonValue::Null)},
        {"prompt", fields.value("prompt").toString()},
        {"outputType", fields.contains("outputType") ? fields.value("outputType") : QJsonValue("text")},
        {"tags", fields.value("tags").isArray() ? fields.value("tags") : QJsonValue(QJsonArray())},
        {"isSystem", ownerId ? 0 : 1},
        {"systemKey",
         fields.contains("systemKey") ? fields.value("systemKey") : QJsonValue(QJsonValue::Null)}};
    // A template without an owner is a system one; there is no user to log the change for.
    if (ownerId)
        logChange(*ownerId, "template", id, false, false, QString());
    return id;
}

QJsonArray FakeLibrary::templates(qint64 userId) const {
    QJsonArray result;
    for (const TemplateRecord& record : templates_) {
        // System templates go to everyone, the others only to their owner.
        if (!record.ownerId || *record.ownerId == userId)
            result.append(record.json);
    }
    return result;
}

FakeReply FakeLibrary::listTemplates(qint64 userId) const {
    return FakeReply::ok(templates(userId));
}

FakeReply FakeLibrary::saveTemplate(qint64 userId, const QJsonObject& body) {
    // The title is not trimmed here, so a title of blanks passes, unlike in createStitch.
    if (!body.value("title").isString() || body.value("title").toString().isEmpty())
        return FakeReply::badRequest("title is required");
    if (body.contains("tags") && !body.value("tags").isArray())
        return FakeReply::badRequest("tags must be an array of strings");
    // Only these keys are taken over, so a client cannot set systemKey; isSystem follows from the
    // owner and is 0 for what is saved here.
    QJsonObject fields;
    for (const char* key : {"title", "description", "prompt", "outputType", "tags"}) {
        if (body.contains(key))
            fields.insert(key, body.value(key));
    }
    const qint64 id = addTemplate(fields, userId);
    return FakeReply::ok(templates_[id].json, 201);
}

} // namespace cadrel::test
