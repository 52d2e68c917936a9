/*
 * Keeps users' prompts in memory and answers requests about them as a server would, with versions,
 * trash and an incremental change feed. An edit validates the body into a copy of the record's
 * JSON, stamps it from the fake clock, stores it, may snapshot a version, and then appends to the
 * owner's change log. The log entry copies the deletion state and content stamp from the record,
 * so the record has to be stored before it is logged. The feed pages through that log with cursors
 * and relies on its ascending sequence numbers and on an index of the latest entry per record.
 */
#include "tests/support/FakeLibrary.h"

#include "tests/support/FakeClock.h"
#include "tests/support/FakeRequest.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace cadrel::test {

namespace {

const QStringList kOutputTypes{"text", "markdown", "json", "code", "image", "links", "grokimagine", "mixed"};
const QStringList kFlags{"favorite", "nsfw", "isDraft", "pinned", "archived"};
// A difference in one of these makes updatePrompt add a version. Flags are left out, so marking a
// prompt as favorite changes its content stamp but adds no version.
const QStringList kVersionedFields{"title", "description", "prompt", "outputType", "tags", "model", "output"};
// The fields addVersion copies into a snapshot. restoreVersion accepts the same names except the
// two stamps, which describe the moment of an edit and must not travel back.
const QStringList kSnapshotFields{"title", "description", "prompt", "outputType", "tags",
                                  "model", "favorite",    "nsfw",   "createdAt",  "updatedAt"};

// Compares moments rather than text, so two spellings of one time still match. Identical text
// matches without parsing; different texts of which one can't be parsed never match, which
// updatePrompt turns into a conflict.
bool sameInstant(const QString& a, const QString& b) {
    if (a == b)
        return true;
    const auto left = FakeClock::parse(a);
    const auto right = FakeClock::parse(b);
    return left && right && *left == *right;
}

// Packs the feed position as base64 JSON: s is where the sync started, a the last sequence number
// delivered, u the fixed upper end. With s=0, a=100 and u=250 the next page covers 101 to 250. The
// key names must match those read in changes().
QByteArray encodeCursor(qint64 since, qint64 after, qint64 upto) {
    const QJsonObject position{{"s", since}, {"a", after}, {"u", upto}};
    return QJsonDocument(position).toJson(QJsonDocument::Compact).toBase64();
}

} // namespace

// A missing deletedAt counts as live, just like an explicit null.
bool FakeLibrary::isLive(const QJsonObject& json) {
    return json.value("deletedAt").isNull() || json.value("deletedAt").isUndefined();
}

// Ticks the clock on each call, so an edit takes one stamp and reuses it; separate calls for
// updatedAt and content_updated_at could give them different times.
QString FakeLibrary::stamp() {
    return FakeClock::recordStamp(clock_.tick());
}

// Appends one entry and links the record's previous entry to it. If prompt 7 was logged with seq 3
// and is now logged with seq 8, entry 3 gets nextSeq 8. The counter is shared by all users, so one
// user's log ascends but may have gaps.
void FakeLibrary::logChange(qint64 userId, const QString& kind, qint64 id, bool deleted, bool purged,
                            const QString& contentUpdatedAt) {
    Change change;
    change.seq = nextSeq_++;
    change.at = clock_.tick();
    change.kind = kind;
    change.id = id;
    change.deleted = deleted;
    change.purged = purged;
    change.contentUpdatedAt = contentUpdatedAt;
    if (purged)
        change.purgedAt = FakeClock::recordStamp(change.at);
    QList<Change>& log = changes_[userId];
    QHash<QPair<QString, qint64>, qsizetype>& latest = latestChange_[userId];
    const auto previous = latest.constFind({kind, id});
    // A nextSeq of 0 means that no later entry exists; feedWindow uses the link to skip superseded
    // entries without searching ahead.
    if (previous != latest.cend())
        log[*previous].nextSeq = change.seq;
    // The size before the append is the index the new entry will get. These indexes stay valid
    // because entries are appended and never removed one by one; removeUser drops the log and its
    // index together.
    latest.insert({kind, id}, log.size());
    log.append(change);
}

// The record must still exist: operator[] would insert an empty one for an unknown id. That is why
// purgePrompt calls logChange itself.
void FakeLibrary::logPrompt(qint64 id) {
    const PromptRecord& record = prompts_[id];
    logChange(record.ownerId, "prompt", id, !isLive(record.json), false,
              record.json.value("content_updated_at").toString());
}

void FakeLibrary::logCollection(qint64 id) {
    const CollectionRecord& record = collections_[id];
    logChange(record.ownerId, "collection", id, !isLive(record.json), false,
              record.json.value("content_updated_at").toString());
}

// A stitch carries its deletion state in a field of the record, not in deletedAt as prompts and
// collections do.
void FakeLibrary::logStitch(qint64 id) {
    const StitchRecord& record = stitches_[id];
    logChange(record.ownerId, "stitch", id, record.deleted, false,
              record.json.value("content_updated_at").toString());
}

// A prompt of another user gives the same null as a missing one, so callers answer "not found" in
// both cases. Trashed prompts are returned too; callers that care must check isLive.
FakeLibrary::PromptRecord* FakeLibrary::ownPrompt(qint64 userId, qint64 id) {
    const auto it = prompts_.find(id);
    return it != prompts_.end() && it->ownerId == userId ? &*it : nullptr;
}

const FakeLibrary::PromptRecord* FakeLibrary::ownPrompt(qint64 userId, qint64 id) const {
    return const_cast<FakeLibrary*>(this)->ownPrompt(userId, id);
}

// ---- direct access -------------------------------------------------------------------------

QJsonArray FakeLibrary::prompts(qint64 userId, bool includeDeleted) const {
    QJsonArray result;
    for (const PromptRecord& record : prompts_) {
        if (record.ownerId == userId && (includeDeleted || isLive(record.json)))
            result.append(record.json);
    }
    return result;
}

std::optional<QJsonObject> FakeLibrary::prompt(qint64 userId, qint64 promptId) const {
    const PromptRecord* record = ownPrompt(userId, promptId);
    return record ? std::optional(record->json) : std::nullopt;
}

QJsonArray FakeLibrary::versions(qint64 userId, qint64 promptId) const {
    QJsonArray result;
    if (const PromptRecord* record = ownPrompt(userId, promptId)) {
        // Versions are stored oldest first, so the reverse walk lists the newest first.
        for (auto it = record->versions.crbegin(); it != record->versions.crend(); ++it)
            result.append(*it);
    }
    return result;
}

QJsonArray FakeLibrary::changeLog(qint64 userId) const {
    QJsonArray result;
    for (const Change& change : changes_.value(userId)) {
        result.append(QJsonObject{{"seq", change.seq},
                                  {"at", FakeClock::recordStamp(change.at)},
                                  {"kind", change.kind},
                                  {"id", change.id},
                                  {"deleted", change.deleted},
                                  {"purged", change.purged}});
    }
    return result;
}

qint64 FakeLibrary::addPrompt(qint64 userId, const QJsonObject& fields) {
    QJsonObject json;
    applyPromptFields(json, fields);
    // applyPromptFields ignores these keys because a client may not set them, so seeded values are
    // copied here. insertPrompt lays them over its defaults, which lets a test backdate a prompt,
    // while the change log still records the current clock time.
    for (const char* key : {"copyCount", "createdAt", "updatedAt", "content_updated_at"}) {
        if (fields.contains(key))
            json.insert(key, fields.value(key));
    }
    const qint64 id = insertPrompt(userId, json);
    if (fields.contains("collectionId"))
        addPromptToCollection(fields.value("collectionId").toInteger(), id);
    return id;
}

// Drops the user's records together with the log and its index, without logging deletions: the
// feed is empty afterwards. The loops continue from the iterator that erase returns, since the
// erased one is no longer valid.
void FakeLibrary::removeUser(qint64 userId) {
    for (auto it = prompts_.begin(); it != prompts_.end();)
        it = it->ownerId == userId ? prompts_.erase(it) : std::next(it);
    for (auto it = collections_.begin(); it != collections_.end();)
        it = it->ownerId == userId ? collections_.erase(it) : std::next(it);
    for (auto it = stitches_.begin(); it != stitches_.end();)
        it = it->ownerId == userId ? stitches_.erase(it) : std::next(it);
    for (auto it = templates_.begin(); it != templates_.end();)
        it = it->ownerId == userId ? templates_.erase(it) : std::next(it);
    changes_.remove(userId);
    latestChange_.remove(userId);
}

// ---- prompts -------------------------------------------------------------------------------

std::optional<QString> FakeLibrary::applyPromptFields(QJsonObject& json, const QJsonObject& body) {
    // Stops at the first invalid field, with earlier ones already written, so callers pass a fresh
    // object or a copy and never the stored record. Unknown keys are ignored without an error,
    // which keeps a body from overwriting id, stamps or counters.
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        const QString& key = it.key();
        const QJsonValue& value = it.value();
        if (key == "title" || key == "prompt") {
            if (!value.isString())
                return key + " must be a string";
            json.insert(key, value);
        } else if (key == "description" || key == "model" || key == "sourceUrl") {
            // Unlike title and prompt, these may be null, which clears them.
            if (!value.isString() && !value.isNull())
                return key + " must be a string";
            json.insert(key, value);
        } else if (key == "outputType") {
            if (!kOutputTypes.contains(value.toString()))
                return "Invalid output type";
            json.insert(key, value);
        } else if (key == "output") {
            json.insert(key, value);
        } else if (key == "tags") {
            if (!value.isArray())
                return "tags must be an array of strings";
            QJsonArray tags;
            for (const QJsonValue& tag : value.toArray()) {
                if (!tag.isString())
                    return "tags must be an array of strings";
                // Tags are trimmed, and blanks and repeats dropped: " a", "a" and "" become just
                // "a". The comparison is case-sensitive, so "A" and "a" both stay.
                if (!tag.toString().trimmed().isEmpty() && !tags.contains(tag.toString().trimmed()))
                    tags.append(tag.toString().trimmed());
            }
            json.insert(key, tags);
        } else if (kFlags.contains(key)) {
            // Numbers are accepted as flags, 0 being false, but stored as real booleans: toBool()
            // on a JSON number returns false, so a stored 1 would read as unset in the filters and
            // counts.
            if (value.isBool())
                json.insert(key, value);
            else if (value.isDouble())
                json.insert(key, value.toDouble() != 0);
            else
                return key + " must be a boolean";
        }
    }
    return std::nullopt;
}

qint64 FakeLibrary::insertPrompt(qint64 userId, QJsonObject json) {
    const qint64 id = nextId_++;
    const QString now = stamp();
    QJsonObject full{{"id", id},
                     {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {"title", ""},
                     {"description", QJsonValue::Null},
                     {"prompt", ""},
                     {"outputType", "text"},
                     {"output", QJsonValue::Null},
                     {"tags", QJsonArray()},
                     {"model", QJsonValue::Null},
                     {"favorite", false},
                     {"nsfw", false},
                     {"isDraft", false},
                     {"pinned", false},
                     {"archived", false},
                     {"shareToken", QJsonValue::Null},
                     {"sharePasswordProtected", false},
                     {"copyCount", 0},
                     {"versionCount", 0},
                     {"sourceUrl", QJsonValue::Null},
                     {"createdAt", now},
                     {"updatedAt", now},
                     {"deletedAt", QJsonValue::Null},
                     {"content_updated_at", now}};
    // The given values are laid over the defaults, so a caller supplies just what differs. The
    // record must be filled before addVersion, which reads it and raises versionCount from 0 to 1.
    for (auto it = json.constBegin(); it != json.constEnd(); ++it)
        full.insert(it.key(), it.value());
    PromptRecord& record = prompts_[id];
    record.ownerId = userId;
    record.json = full;
    addVersion(record, "Initial version");
    logPrompt(id);
    return id;
}

// Snapshots the record as it stands, so the edit and its updatedAt must already be stored; that
// stamp becomes the version's createdAt. Null fields are left out, and restoreVersion reads a
// missing field as null again. The number is taken before the append: with two versions stored,
// the new one is 3.
void FakeLibrary::addVersion(PromptRecord& record, const QString& message) {
    QJsonObject snapshot;
    for (const QString& key : kSnapshotFields) {
        const QJsonValue value = record.json.value(key);
        if (!value.isNull() && !value.isUndefined())
            snapshot.insert(key, value);
    }
    const QString text = record.json.value("prompt").toString();
    QJsonObject version{{"id", nextVersionId_++},
                        {"promptId", record.json.value("id")},
                        {"versionNumber", record.versions.size() + 1},
                        {"title", record.json.value("title")},
                        {"message", message},
                        {"createdAt", record.json.value("updatedAt")},
                        {"textLength", text.size()},
                        {"snapshot", snapshot}};
    record.versions.append(version);
    record.json.insert("versionCount", record.versions.size());
}

// Filters the user's live prompts and then sorts them. The archived filter works both ways:
// without archived=1 only unarchived prompts are listed, with it only archived ones. A drafts
// value other than "only" or "exclude" leaves drafts in among the rest.
FakeReply FakeLibrary::listPrompts(qint64 userId, const FakeRequest& request) const {
    const QString query = request.queryValue("q").toLower();
    const bool favorites = request.queryValue("fav") == "1";
    const bool shared = request.queryValue("shared") == "1";
    const bool archived = request.queryValue("archived") == "1";
    const QString drafts = request.queryValue("drafts");
    QStringList tags;
    for (const QString& tag : request.queryValue("tags").split(',', Qt::SkipEmptyParts))
        tags.append(tag.trimmed().toLower());

    QList<QJsonObject> matches;
    for (const PromptRecord& record : prompts_) {
        const QJsonObject& p = record.json;
        if (record.ownerId != userId || !isLive(p))
            continue;
        if (p.value("archived").toBool() != archived)
            continue;
        if (favorites && !p.value("favorite").toBool())
            continue;
        if (shared && p.value("shareToken").isNull())
            continue;
        const bool draft = p.value("isDraft").toBool();
        if ((drafts == "only" && !draft) || (drafts == "exclude" && draft))
            continue;
        QStringList own;
        for (const QJsonValue& tag : p.value("tags").toArray())
            own.append(tag.toString().toLower());
        // A prompt needs all requested tags, compared in lower case; an empty request passes every
        // prompt.
        if (!std::all_of(tags.cbegin(), tags.cend(), [&](const QString& t) { return own.contains(t); }))
            continue;
        if (!query.isEmpty()) {
            // The line breaks keep a match from running across two fields: title "ab" and
            // description "cd" don't match "bc".
            const QString haystack = (p.value("title").toString() + '\n' + p.value("description").toString() +
                                      '\n' + p.value("prompt").toString())
                                         .toLower();
            if (!haystack.contains(query))
                continue;
        }
        matches.append(p);
    }

    const QString sort = request.queryValue("sort");
    auto key = [&](const QJsonObject& p) -> QString {
        return p.value(sort == "updated" ? "updatedAt" : "createdAt").toString();
    };
    // The stable sort keeps ties in the order they were collected. An unknown or missing sort
    // lists the newest createdAt first. Dates are compared as text, which relies on the stamps
    // sharing one format in which text order is time order.
    std::stable_sort(matches.begin(), matches.end(), [&](const QJsonObject& a, const QJsonObject& b) {
        if (sort == "oldest")
            return key(a) < key(b);
        if (sort == "title" || sort == "alphabetical")
            return a.value("title").toString().localeAwareCompare(b.value("title").toString()) < 0;
        if (sort == "copies" || sort == "most_copied")
            return a.value("copyCount").toInteger() > b.value("copyCount").toInteger();
        return key(a) > key(b);
    });
    QJsonArray result;
    for (const QJsonObject& p : matches)
        result.append(p);
    return FakeReply::ok(result);
}

FakeReply FakeLibrary::getPrompt(qint64 userId, qint64 id) const {
    const PromptRecord* record = ownPrompt(userId, id);
    return record ? FakeReply::ok(record->json) : FakeReply::notFound("Prompt");
}

// One prompt can count in several totals. Archived prompts are included in the favorites, drafts
// and other totals as well, so these can exceed what listPrompts returns by default.
FakeReply FakeLibrary::promptCounts(qint64 userId) const {
    int pinned = 0, favorites = 0, drafts = 0, shared = 0, archived = 0;
    for (const PromptRecord& record : prompts_) {
        const QJsonObject& p = record.json;
        if (record.ownerId != userId || !isLive(p))
            continue;
        pinned += p.value("pinned").toBool();
        favorites += p.value("favorite").toBool();
        drafts += p.value("isDraft").toBool();
        shared += !p.value("shareToken").isNull();
        archived += p.value("archived").toBool();
    }
    return FakeReply::ok(QJsonObject{{"pinned", pinned},
                                     {"favorites", favorites},
                                     {"drafts", drafts},
                                     {"shared", shared},
                                     {"archived", archived}});
}

FakeReply FakeLibrary::createPrompt(qint64 userId, const QJsonObject& body) {
    QJsonObject json;
    if (const auto error = applyPromptFields(json, body))
        return FakeReply::badRequest(*error);
    if (json.value("title").toString().trimmed().isEmpty() &&
        json.value("prompt").toString().trimmed().isEmpty())
        return FakeReply::badRequest("A prompt needs a title or text");
    std::optional<qint64> collectionId;
    // The collection is checked before anything is inserted, so a refused request leaves no
    // prompt, version or log entry behind. A null collectionId means no collection.
    if (body.contains("collectionId") && !body.value("collectionId").isNull()) {
        collectionId = body.value("collectionId").toInteger();
        if (!ownCollection(userId, *collectionId))
            return FakeReply::notFound("Collection");
    }
    const qint64 id = insertPrompt(userId, json);
    if (collectionId)
        addPromptToCollection(*collectionId, id);
    return FakeReply::ok(prompts_[id].json, 201);
}

FakeReply FakeLibrary::updatePrompt(qint64 userId, qint64 id, const QJsonObject& body,
                                    const std::optional<QString>& ifUnmodifiedSince) {
    PromptRecord* record = ownPrompt(userId, id);
    if (!record || (trashRefusesEdits_ && !isLive(record->json)))
        return FakeReply::notFound("Prompt");
    // The client sends the content stamp it last saw, and any content change since then is a
    // conflict. The comparison uses content_updated_at, not updatedAt, so an update that changed
    // nothing doesn't block another device.
    if (ifUnmodifiedSince &&
        !sameInstant(*ifUnmodifiedSince, record->json.value("content_updated_at").toString()))
        return FakeReply::error(409, "This prompt was changed on another device", "CONFLICT");
    QJsonObject json = record->json;
    if (const auto error = applyPromptFields(json, body))
        return FakeReply::badRequest(*error);
    // Both comparisons must come before the stamps are written, since a new updatedAt would make
    // the copies differ every time. An update without changes still moves updatedAt and is logged,
    // but keeps the content stamp and adds no version.
    const bool contentChanged = json != record->json;
    const bool versioned =
        std::any_of(kVersionedFields.cbegin(), kVersionedFields.cend(),
                    [&](const QString& key) { return json.value(key) != record->json.value(key); });
    const QString now = stamp();
    json.insert("updatedAt", now);
    if (contentChanged)
        json.insert("content_updated_at", now);
    record->json = json;
    // Runs after the copy is stored because addVersion snapshots the record, not the local object.
    if (versioned)
        addVersion(*record, "Updated");
    logPrompt(id);
    return FakeReply::ok(record->json);
}

FakeReply FakeLibrary::deletePrompt(qint64 userId, qint64 id) {
    PromptRecord* record = ownPrompt(userId, id);
    if (!record)
        return FakeReply::notFound("Prompt");
    // Deleting a prompt already in the trash succeeds again but keeps the first deletion stamp and
    // logs nothing, so a repeated request causes no extra feed entry.
    if (isLive(record->json)) {
        const QString now = stamp();
        record->json.insert("deletedAt", now);
        record->json.insert("updatedAt", now);
        record->json.insert("content_updated_at", now);
        logPrompt(id);
    }
    return FakeReply::ok(QJsonObject{{"success", true}});
}

FakeReply FakeLibrary::deletedPrompts(qint64 userId) const {
    QJsonArray result;
    for (const PromptRecord& record : prompts_) {
        if (record.ownerId == userId && !isLive(record.json))
            result.append(record.json);
    }
    return FakeReply::ok(result);
}

FakeReply FakeLibrary::restorePrompt(qint64 userId, qint64 id) {
    PromptRecord* record = ownPrompt(userId, id);
    if (!record)
        return FakeReply::notFound("Prompt");
    // Restoring a live prompt likewise succeeds without new stamps or a log entry.
    if (!isLive(record->json)) {
        const QString now = stamp();
        record->json.insert("deletedAt", QJsonValue::Null);
        record->json.insert("updatedAt", now);
        record->json.insert("content_updated_at", now);
        logPrompt(id);
    }
    return FakeReply::ok(QJsonObject{{"success", true}});
}

// Removes the prompt for good, whether or not it was in the trash, and takes its id out of
// collections and stitches that hold it.
FakeReply FakeLibrary::purgePrompt(qint64 userId, qint64 id) {
    if (!ownPrompt(userId, id))
        return FakeReply::notFound("Prompt");
    prompts_.remove(id);
    for (CollectionRecord& collection : collections_) {
        if (collection.promptIds.removeAll(id) > 0)
            touchCollection(collection);
    }
    for (auto it = stitches_.begin(); it != stitches_.end(); ++it) {
        if (it->promptIds.removeAll(id) > 0)
            logStitch(it.key());
    }
    // Logged directly, as the record is gone and logPrompt would create an empty one. The empty
    // content stamp makes the feed leave out content_updated_at and send purged_at instead.
    logChange(userId, "prompt", id, true, true, QString());
    return FakeReply::ok(QJsonObject{{"success", true}});
}

// The name is used as the JSON key unchecked, so the caller must pass a real flag. A missing value
// reads as false and becomes true. The content stamp moves, but no version is added.
FakeReply FakeLibrary::togglePromptFlag(qint64 userId, qint64 id, const QString& flag) {
    PromptRecord* record = ownPrompt(userId, id);
    if (!record)
        return FakeReply::notFound("Prompt");
    const bool value = !record->json.value(flag).toBool();
    const QString now = stamp();
    record->json.insert(flag, value);
    record->json.insert("updatedAt", now);
    record->json.insert("content_updated_at", now);
    logPrompt(id);
    return FakeReply::ok(QJsonObject{{flag, value}});
}

FakeReply FakeLibrary::trackCopy(qint64 userId, qint64 id) {
    PromptRecord* record = ownPrompt(userId, id);
    if (!record)
        return FakeReply::notFound("Prompt");
    // Copying changes neither updatedAt nor the content stamp, so it can't make another device's
    // pending edit a conflict. It is still logged, which lets the feed announce the new count.
    const qint64 count = record->json.value("copyCount").toInteger() + 1;
    record->json.insert("copyCount", count);
    logPrompt(id);
    return FakeReply::ok(QJsonObject{{"success", true}, {"copyCount", count}});
}

FakeReply FakeLibrary::completeOnboarding(qint64 userId, const QJsonObject& body) {
    static const QHash<QString, QPair<QString, QString>> starters{
        {"writing",
         {"Tighten this paragraph", "Rewrite the text below so it is shorter and clearer:\n\n{{text}}"}},
        {"coding",
         {"Explain this code", "Explain what this {{language}} code does, step by step:\n\n{{code}}"}},
        {"research", {"Summarise a paper", "Summarise the key findings of {{paper}} in five bullet points."}},
        {"learning", {"Teach me a concept", "Explain {{concept}} as if I were new to {{field}}."}},
        {"creative", {"Story opener", "Write the first paragraph of a story about {{subject}}."}},
        {"business",
         {"Meeting follow-up", "Draft a short follow-up e-mail after a meeting about {{topic}}."}},
    };
    int created = 0;
    // Unknown use cases are skipped and a repeated one creates its starter again, so created
    // counts the prompts inserted, not the names sent. The double braces are stored as plain text.
    for (const QJsonValue& useCase : body.value("useCases").toArray()) {
        const auto it = starters.constFind(useCase.toString());
        if (it == starters.constEnd())
            continue;
        insertPrompt(userId, QJsonObject{{"title", it->first},
                                         {"prompt", it->second},
                                         {"tags", QJsonArray{"starter", useCase}}});
        ++created;
    }
    return FakeReply::ok(QJsonObject{{"success", true}, {"created", created}});
}

// ---- versions ------------------------------------------------------------------------------

FakeReply FakeLibrary::listVersions(qint64 userId, qint64 promptId) const {
    // versions() returns an empty array for an unknown prompt, so this check is what produces the
    // "not found" answer.
    if (!ownPrompt(userId, promptId))
        return FakeReply::notFound("Prompt");
    return FakeReply::ok(versions(userId, promptId));
}

FakeReply FakeLibrary::getVersion(qint64 userId, qint64 promptId, qint64 versionId) const {
    const PromptRecord* record = ownPrompt(userId, promptId);
    if (!record)
        return FakeReply::notFound("Prompt");
    // Version ids come from one counter for all prompts, but the search stays within this prompt,
    // so an id belonging to another prompt isn't found.
    for (const QJsonObject& version : record->versions) {
        if (version.value("id").toInteger() == versionId)
            return FakeReply::ok(version);
    }
    return FakeReply::notFound("Version");
}

FakeReply FakeLibrary::restoreVersion(qint64 userId, qint64 promptId, qint64 versionId,
                                      const QJsonValue& body) {
    PromptRecord* record = ownPrompt(userId, promptId);
    if (!record)
        return FakeReply::notFound("Prompt");
    const auto found =
        std::find_if(record->versions.cbegin(), record->versions.cend(),
                     [&](const QJsonObject& v) { return v.value("id").toInteger() == versionId; });
    if (found == record->versions.cend())
        return FakeReply::notFound("Version");
    QStringList fields{"title", "description", "prompt", "outputType", "tags", "model"};
    if (body.isObject() && body.toObject().contains("fields")) {
        if (!body.toObject().value("fields").isArray())
            return FakeReply::badRequest("fields must be an array of field names");
        // A given list replaces the defaults, so an empty array selects nothing and the prompt
        // stays as it is.
        fields.clear();
        for (const QJsonValue& field : body.toObject().value("fields").toArray())
            fields.append(field.toString());
    }
    // The snapshot and number are copied out here because addVersion appends to the list that
    // `found` points into, which can invalidate it.
    const QJsonObject snapshot = found->value("snapshot").toObject();
    const int number = found->value("versionNumber").toInt();
    QJsonObject changes;
    for (const QString& field : fields) {
        if (kSnapshotFields.contains(field) && field != "createdAt" && field != "updatedAt")
            changes.insert(field,
                           snapshot.contains(field) ? snapshot.value(field) : QJsonValue(QJsonValue::Null));
    }
    // applyPromptFields refuses null for title and prompt and would stop there, leaving later
    // fields unapplied, so a null is removed and the current value stays.
    if (changes.value("title").isNull())
        changes.remove("title");
    if (changes.value("prompt").isNull())
        changes.remove("prompt");
    QJsonObject json = record->json;
    applyPromptFields(json, changes);
    // Restoring adds to the history instead of rewinding it: going back to version 1 of 3 creates
    // version 4. If nothing differs, there is no new stamp, version or log entry.
    if (json != record->json) {
        const QString now = stamp();
        json.insert("updatedAt", now);
        json.insert("content_updated_at", now);
        record->json = json;
        addVersion(*record, QString("Restored from version %1").arg(number));
        logPrompt(promptId);
    }
    return FakeReply::ok(record->json);
}

// ---- change feed ---------------------------------------------------------------------------

FakeReply FakeLibrary::changes(qint64 userId, const FakeRequest& request) const {
    // The page size defaults to 100. A limit of 1000 is lowered to 500, while 0, negative numbers
    // and text are refused.
    int limit = 100;
    if (request.hasQueryValue("limit")) {
        bool ok = false;
        limit = request.queryValue("limit").toInt(&ok);
        if (!ok || limit < 1)
            return FakeReply::badRequest("Invalid limit");
        limit = std::min(limit, 500);
    }
    const QList<Change>& log = changes_.value(userId);
    qint64 sinceSeq = 0;
    qint64 afterSeq = 0;
    // The first page fixes the upper end of the sync and the cursor carries it along, so changes
    // made while a client is paging wait for its next sync.
    qint64 uptoSeq = log.isEmpty() ? 0 : log.last().seq;
    const QString since = request.queryValue("since");
    if (request.hasQueryValue("cursor")) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromBase64(
            request.queryValue("cursor").toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
        // Bad base64 or bad JSON ends up as an empty object here, so the check below rejects those
        // along with missing numbers.
        const QJsonObject position = doc.object();
        if (!position.value("s").isDouble() || !position.value("a").isDouble() ||
            !position.value("u").isDouble())
            return FakeReply::badRequest("Invalid cursor");
        sinceSeq = position.value("s").toInteger();
        afterSeq = position.value("a").toInteger();
        uptoSeq = position.value("u").toInteger();
    } else if (!since.isEmpty()) {
        const auto sinceTime = FakeClock::parse(since);
        if (!sinceTime)
            return FakeReply::badRequest("Invalid since");
        // Finds the last entry at or before the given time. With entries at 10:00 (seq 4) and
        // 10:01 (seq 5), since=10:00 gives 4 and the feed starts at 5, so a change exactly at that
        // time counts as delivered.
        for (const Change& change : log) {
            if (change.at <= *sinceTime)
                sinceSeq = change.seq;
        }
    }

    // Each record changed in the window once, at the position of its latest change there. Its
    // flags are those of its latest change overall, so a page asked for again after a purge
    // reports the purge instead of a record that can no longer be fetched. The log is in seq order
    // and each change knows the record's next one, so a page reads only its own part of the log.
    const QList<Change> window = feedWindow(userId, std::max(sinceSeq, afterSeq), uptoSeq, limit + 1);
    QJsonArray items;
    for (int i = 0; i < std::min<qsizetype>(limit, window.size()); ++i) {
        const Change& change = window[i];
        QJsonObject item{
            {"kind", change.kind}, {"id", change.id}, {"deleted", change.deleted}, {"purged", change.purged}};
        if (!change.contentUpdatedAt.isEmpty())
            item.insert("content_updated_at", change.contentUpdatedAt);
        if (change.purged)
            item.insert("purged_at", change.purgedAt);
        items.append(item);
    }
    QJsonObject page{{"items", items}};
    // The window was asked for one entry beyond the limit, just to see whether more follow. With
    // limit 2 and entries 4, 6 and 9, the page holds 4 and 6, the cursor stores 6, and the next
    // page starts at 9.
    if (window.size() > limit) {
        page.insert("cursor", QString::fromLatin1(encodeCursor(sinceSeq, window[limit - 1].seq, uptoSeq)));
        page.insert("nextSince", QJsonValue::Null);
    } else {
        // The last page hands out the time of the entry at the upper end as the next starting
        // point. If the log has no such entry, as when it is empty, the client's own since is
        // returned, or the epoch if it sent none.
        QString nextSince = since;
        const auto upto = std::lower_bound(log.cbegin(), log.cend(), uptoSeq,
                                           [](const Change& c, qint64 seq) { return c.seq < seq; });
        if (upto != log.cend() && upto->seq == uptoSeq)
            nextSince = FakeClock::feedStamp(upto->at);
        if (nextSince.isEmpty())
            nextSince = FakeClock::feedStamp(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
        page.insert("cursor", QJsonValue::Null);
        page.insert("nextSince", nextSince);
    }
    return FakeReply::ok(page);
}

// Covers the entries after afterSeq up to and including uptoSeq, at most count of them. Superseded
// entries don't use up the count, so a page is short only when the window runs out.
QList<FakeLibrary::Change> FakeLibrary::feedWindow(qint64 userId, qint64 afterSeq, qint64 uptoSeq,
                                                   qsizetype count) const {
    const QList<Change> log = changes_.value(userId);
    const QHash<QPair<QString, qint64>, qsizetype> latest = latestChange_.value(userId);
    QList<Change> window;
    auto it = std::upper_bound(log.cbegin(), log.cend(), afterSeq,
                               [](qint64 seq, const Change& c) { return seq < c.seq; });
    for (; it != log.cend() && it->seq <= uptoSeq && window.size() < count; ++it) {
        // A later change of the record inside the window stands for it.
        if (it->nextSeq != 0 && it->nextSeq <= uptoSeq)
            continue;
        // The copy keeps its own seq, because changes() builds the cursor from it and a later
        // number would skip entries in between. If prompt 7 changed at 3 and was purged at 8, a
        // window ending at 5 returns entry 3 marked as purged.
        Change change = *it;
        const Change& now = log[latest.value({change.kind, change.id})];
        change.deleted = now.deleted;
        change.purged = now.purged;
        change.contentUpdatedAt = now.contentUpdatedAt;
        change.purgedAt = now.purgedAt;
        window.append(change);
    }
    return window;
}

} // namespace cadrel::test
