// FakeLibrary: public share links of prompts and collections.
#include "tests/support/FakeLibrary.h"

#include <QRandomGenerator>

namespace cadrel::test {

namespace {

// An unknown and an expired token get the same answer, so the caller cannot tell which of the two
// it was.
const char* kNotShared = "Share link not found or expired";

} // namespace

// Nine random bytes are 72 bits, which base64 turns into exactly 12 characters without padding.
// The URL alphabet uses "-" and "_" in place of "+" and "/", so the token can stand in a path as
// it is.
QString FakeLibrary::newShareToken() {
    QByteArray raw(9, Qt::Uninitialized);
    for (char& c : raw)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Compares with the system time, not with clock_, which a static method cannot reach; share() sets
// the expiry from the same source. A link is dead from the very moment of expiresAt on.
bool FakeLibrary::shareLive(const std::optional<Share>& share) {
    return share && (!share->expiresAt || QDateTime::currentDateTimeUtc() < *share->expiresAt);
}

// Creates a link or changes the existing one. A live link keeps its token, so URLs already handed
// out go on working, and settings absent from the body stay as they are. The body is checked in
// full before anything changes.
FakeReply FakeLibrary::share(qint64 userId, const QString& kind, qint64 id, const QJsonObject& body) {
    // Points at the share member of whichever record was found, so the checks and updates below
    // serve both kinds.
    std::optional<Share>* share = nullptr;
    if (kind == "prompt") {
        PromptRecord* record = ownPrompt(userId, id);
        if (!record)
            return FakeReply::notFound("Prompt");
        share = &record->share;
    } else {
        CollectionRecord* record = ownCollection(userId, id);
        if (!record)
            return FakeReply::notFound("Collection");
        share = &record->share;
    }
    // An empty string stands for "no password" in Share, so it is refused here; clearPassword is
    // the way to remove one.
    if (body.contains("password") &&
        (!body.value("password").isString() || body.value("password").toString().isEmpty()))
        return FakeReply::badRequest("password must be a non-empty string");
    if (body.contains("clearPassword") && !body.value("clearPassword").isBool())
        return FakeReply::badRequest("clearPassword must be a boolean");
    const QJsonValue days = body.value("expiresInDays");
    // toInt() gives 0 for anything but a whole number, so 1.5 fails the lower bound just as 0
    // does.
    if (body.contains("expiresInDays") && (!days.isDouble() || days.toInt() < 1 || days.toInt() > 365))
        return FakeReply::badRequest("expiresInDays must be between 1 and 365");

    // An expired link is replaced, not revived: it gets a new token and loses its old password and
    // expiry.
    if (!shareLive(*share))
        *share = Share{newShareToken(), QString(), std::nullopt};
    // Clearing comes before setting, so a body with both clearPassword and password ends up with
    // the new password.
    if (body.value("clearPassword").toBool())
        (*share)->password.clear();
    if (body.contains("password"))
        (*share)->password = body.value("password").toString();
    // Counts from now, not from the previous expiry: sending 7 for a link with 10 days left
    // shortens it to 7.
    if (body.contains("expiresInDays"))
        (*share)->expiresAt = QDateTime::currentDateTimeUtc().addDays(days.toInt());

    const QString token = (*share)->token;
    const bool protectedLink = !(*share)->password.isEmpty();
    // Prompt JSON is sent out as stored, so the link state is copied into it before logging. A
    // collection needs no copy, as collectionJson() reads the token from the share member.
    if (kind == "prompt") {
        PromptRecord& record = prompts_[id];
        record.json.insert("shareToken", token);
        record.json.insert("sharePasswordProtected", protectedLink);
        record.json.insert("updatedAt", stamp());
        logPrompt(id);
    } else {
        logCollection(id);
    }
    const QString path = kind == "prompt" ? "/s/" : "/s/collection/";
    return FakeReply::ok(QJsonObject{
        {"shareToken", token},
        {"shareUrl", baseUrl_ + path + token},
        {"passwordProtected", protectedLink},
        {"expiresAt", (*share)->expiresAt ? QJsonValue((*share)->expiresAt->toString(Qt::ISODateWithMs))
                                          : QJsonValue(QJsonValue::Null)}});
}

// Withdraws the link for good, since sharing again makes a new token. Without a link the call
// succeeds and logs nothing.
FakeReply FakeLibrary::unshare(qint64 userId, const QString& kind, qint64 id) {
    if (kind == "prompt") {
        PromptRecord* record = ownPrompt(userId, id);
        if (!record)
            return FakeReply::notFound("Prompt");
        // Tests for the presence of a share rather than shareLive(), so an expired link is cleared
        // out of the JSON too.
        if (record->share) {
            record->share.reset();
            record->json.insert("shareToken", QJsonValue::Null);
            record->json.insert("sharePasswordProtected", false);
            record->json.insert("updatedAt", stamp());
            logPrompt(id);
        }
    } else {
        CollectionRecord* record = ownCollection(userId, id);
        if (!record)
            return FakeReply::notFound("Collection");
        if (record->share) {
            record->share.reset();
            logCollection(id);
        }
    }
    return FakeReply::ok(QJsonObject{{"success", true}});
}

// Takes no user id; the token alone finds the prompt. A link with a password has three outcomes:
// no password given returns an outline without the prompt text, a wrong one returns 403, and the
// right one returns the record. An empty string counts as given and therefore as wrong.
FakeReply FakeLibrary::openSharedPrompt(const QString& token, const std::optional<QString>& password) const {
    for (const PromptRecord& record : prompts_) {
        // shareLive() must come first, because it also makes sure there is a share to read the
        // token from. A trashed prompt keeps its link, which answers 404 until the prompt is
        // restored.
        if (!shareLive(record.share) || record.share->token != token || !isLive(record.json))
            continue;
        if (!record.share->password.isEmpty()) {
            if (!password) {
                const QJsonObject& p = record.json;
                return FakeReply::ok(QJsonObject{{"passwordRequired", true},
                                                 {"title", p.value("title")},
                                                 {"outputType", p.value("outputType")},
                                                 {"model", p.value("model")},
                                                 {"description", p.value("description")},
                                                 {"tags", p.value("tags")}});
            }
            // 403, not 401: a wrong share password says nothing about the caller's session.
            if (*password != record.share->password)
                return FakeReply::error(403, "Incorrect password");
        }
        return FakeReply::ok(record.json);
    }
    return FakeReply::error(404, kNotShared);
}

FakeReply FakeLibrary::openSharedCollection(const QString& token,
                                            const std::optional<QString>& password) const {
    for (const CollectionRecord& record : collections_) {
        if (!shareLive(record.share) || record.share->token != token || !isLive(record.json))
            continue;
        if (!record.share->password.isEmpty()) {
            // The outline of a protected collection holds only its name; the prompts and even
            // their number are left out.
            if (!password)
                return FakeReply::ok(
                    QJsonObject{{"passwordRequired", true}, {"name", record.json.value("name")}});
            if (*password != record.share->password)
                return FakeReply::error(403, "Incorrect password");
        }
        QJsonArray prompts;
        // Prompts need no link of their own to appear here. Trashed or missing ones are skipped,
        // as in collectionPrompts().
        for (qint64 promptId : record.promptIds) {
            const auto it = prompts_.constFind(promptId);
            if (it != prompts_.constEnd() && isLive(it->json))
                prompts.append(it->json);
        }
        return FakeReply::ok(QJsonObject{
            {"collection", QJsonObject{{"id", record.json.value("id")}, {"name", record.json.value("name")}}},
            {"prompts", prompts}});
    }
    return FakeReply::error(404, kNotShared);
}

// Tells a signed-in visitor how they relate to a link: whether it is their own and whether they
// hold a copy made from it.
FakeReply FakeLibrary::shareContext(qint64 userId, const QString& kind, const QString& token) const {
    std::optional<qint64> owner;
    if (kind == "prompt") {
        for (const PromptRecord& record : prompts_) {
            if (shareLive(record.share) && record.share->token == token)
                owner = record.ownerId;
        }
    } else {
        for (const CollectionRecord& record : collections_) {
            if (shareLive(record.share) && record.share->token == token)
                owner = record.ownerId;
        }
    }
    if (!owner)
        return FakeReply::error(404, kNotShared);
    // Copies are recognised by the token they were saved from. If the owner withdraws the link and
    // shares again, the new token matches none of the earlier copies, so alreadySaved is false.
    bool saved = false;
    if (kind == "prompt") {
        for (const PromptRecord& record : prompts_)
            saved = saved || (record.ownerId == userId && record.savedFromToken == token);
    } else {
        for (const CollectionRecord& record : collections_)
            saved = saved || (record.ownerId == userId && record.savedFromToken == token);
    }
    return FakeReply::ok(QJsonObject{{"isOwner", *owner == userId}, {"alreadySaved", saved}});
}

FakeReply FakeLibrary::saveSharedPrompt(qint64 userId, const QString& token, const QJsonValue& body) {
    const PromptRecord* source = nullptr;
    for (const PromptRecord& record : prompts_) {
        if (shareLive(record.share) && record.share->token == token && isLive(record.json))
            source = &record;
    }
    if (!source)
        return FakeReply::error(404, kNotShared);
    if (source->ownerId == userId)
        return FakeReply::badRequest("You already own this prompt");
    std::optional<qint64> collectionId;
    const QJsonValue target = body.toObject().value("collectionId");
    // An absent or null collectionId means the copy goes into no collection. The target is checked
    // before the prompt is inserted, so a wrong id leaves no stray copy behind.
    if (!target.isUndefined() && !target.isNull()) {
        if (!ownCollection(userId, target.toInteger()))
            return FakeReply::notFound("Collection");
        collectionId = target.toInteger();
    }
    // Only the listed content fields are taken over. The id, the link state and the times belong
    // to the source and must not pass to the copy.
    QJsonObject copy;
    for (const char* key :
         {"title", "description", "prompt", "outputType", "output", "tags", "model", "sourceUrl", "nsfw"})
        copy.insert(key, source->json.value(key));
    const qint64 id = insertPrompt(userId, copy);
    // This mark is what shareContext() looks for when it reports alreadySaved.
    prompts_[id].savedFromToken = token;
    if (collectionId)
        addPromptToCollection(*collectionId, id);
    return FakeReply::ok(QJsonObject{{"success", true}, {"promptId", id}});
}

// Copies the collection and its live prompts to the caller. Sub-collections are not followed.
FakeReply FakeLibrary::saveSharedCollection(qint64 userId, const QString& token) {
    const CollectionRecord* source = nullptr;
    for (const CollectionRecord& record : collections_) {
        if (shareLive(record.share) && record.share->token == token && isLive(record.json))
            source = &record;
    }
    if (!source)
        return FakeReply::error(404, kNotShared);
    if (source->ownerId == userId)
        return FakeReply::badRequest("You already own this collection");
    // Taken out of the source before addCollection() adds to the same map, so nothing below relies
    // on the pointer into it.
    const QString name = source->json.value("name").toString();
    const QJsonValue icon = source->json.value("icon");
    const QList<qint64> members = source->promptIds;
    // No parentId or sortOrder is passed, so the copy lands at the top level with sortOrder 0,
    // wherever the source was placed.
    const qint64 id = addCollection(userId, QJsonObject{{"name", name}, {"icon", icon}});
    // Only the collection is marked. The prompts copied below carry no token, so they do not count
    // as saved from a prompt link.
    collections_[id].savedFromToken = token;
    for (qint64 promptId : members) {
        const auto it = prompts_.constFind(promptId);
        if (it == prompts_.constEnd() || !isLive(it->json))
            continue;
        QJsonObject copy;
        for (const char* key :
             {"title", "description", "prompt", "outputType", "output", "tags", "model", "sourceUrl", "nsfw"})
            copy.insert(key, it->json.value(key));
        // The prompt must exist first, as its new id is what the collection stores. Each addition
        // logs the collection again: for three live prompts logCollection() runs four times, once
        // from addCollection() and three times from here.
        addPromptToCollection(id, insertPrompt(userId, copy));
    }
    return FakeReply::ok(QJsonObject{{"success", true}, {"collectionId", id}});
}

} // namespace cadrel::test
