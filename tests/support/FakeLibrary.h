/*
 * Answers the requests of a prompt service from in-memory maps, for use in tests. A handler takes
 * the acting user's id, finds the record through the ownership lookups, checks the body, changes
 * the record and returns a FakeReply with either the result or an error. The methods for direct
 * access reach the same maps but return plain values. A change goes into the map first and into
 * the change log second, because the logging helpers get only an id. For a collection, trashing
 * keeps the record with a deletedAt stamp, while purging removes it and leaves just a log entry.
 */
#pragma once

#include "tests/support/FakeReply.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::test {

class FakeClock;
struct FakeRequest;

// The fake service's library: prompts, versions, collections, share links, stitches, templates and
// the per-user change log behind the change feed. Records are kept in their JSON form. Ids are
// unique across users, as in one database; another user's record answers 404.
// Not thread-safe: the owner holds its lock around every call.
class FakeLibrary {
public:
    // Only a reference to the clock is kept, so the clock must outlive the library.
    explicit FakeLibrary(FakeClock& clock) : clock_(clock) {}

    // share() puts "/s/" or "/s/collection/" straight after this string, so a base that ends in a
    // slash gives a double slash in the share URL.
    void setBaseUrl(const QString& baseUrl) { baseUrl_ = baseUrl; }
    void setTrashRefusesEdits(bool refuses) { trashRefusesEdits_ = refuses; }

    // Direct access for tests and seeding.
    QJsonArray prompts(qint64 userId, bool includeDeleted) const;
    std::optional<QJsonObject> prompt(qint64 userId, qint64 promptId) const;
    QJsonArray collections(qint64 userId, bool includeDeleted) const;
    QList<qint64> collectionPromptIds(qint64 userId, qint64 collectionId) const;
    QJsonArray versions(qint64 userId, qint64 promptId) const;
    QJsonArray stitches(qint64 userId, bool includeDeleted) const;
    QJsonArray templates(qint64 userId) const;
    QJsonArray changeLog(qint64 userId) const;
    qint64 addPrompt(qint64 userId, const QJsonObject& fields);
    qint64 addCollection(qint64 userId, const QJsonObject& fields);
    // Takes no user id and checks no ownership; addToCollection() does that for requests before it
    // comes here.
    void addPromptToCollection(qint64 collectionId, qint64 promptId);
    qint64 addStitch(qint64 userId, const QString& title, const QList<qint64>& promptIds);
    qint64 addTemplate(const QJsonObject& fields, std::optional<qint64> ownerId);
    void removeUser(qint64 userId);

    // Prompts.
    FakeReply listPrompts(qint64 userId, const FakeRequest& request) const;
    FakeReply getPrompt(qint64 userId, qint64 id) const;
    FakeReply promptCounts(qint64 userId) const;
    FakeReply createPrompt(qint64 userId, const QJsonObject& body);
    FakeReply updatePrompt(qint64 userId, qint64 id, const QJsonObject& body,
                           const std::optional<QString>& ifUnmodifiedSince);
    FakeReply deletePrompt(qint64 userId, qint64 id);
    FakeReply deletedPrompts(qint64 userId) const;
    FakeReply restorePrompt(qint64 userId, qint64 id);
    FakeReply purgePrompt(qint64 userId, qint64 id);
    FakeReply togglePromptFlag(qint64 userId, qint64 id, const QString& flag);
    FakeReply trackCopy(qint64 userId, qint64 id);
    FakeReply completeOnboarding(qint64 userId, const QJsonObject& body);

    // Versions.
    FakeReply listVersions(qint64 userId, qint64 promptId) const;
    FakeReply getVersion(qint64 userId, qint64 promptId, qint64 versionId) const;
    FakeReply restoreVersion(qint64 userId, qint64 promptId, qint64 versionId, const QJsonValue& body);

    // Share links ("prompt" or "collection" records).
    FakeReply share(qint64 userId, const QString& kind, qint64 id, const QJsonObject& body);
    FakeReply unshare(qint64 userId, const QString& kind, qint64 id);
    FakeReply openSharedPrompt(const QString& token, const std::optional<QString>& password) const;
    FakeReply openSharedCollection(const QString& token, const std::optional<QString>& password) const;
    FakeReply shareContext(qint64 userId, const QString& kind, const QString& token) const;
    FakeReply saveSharedPrompt(qint64 userId, const QString& token, const QJsonValue& body);
    FakeReply saveSharedCollection(qint64 userId, const QString& token);

    // Collections.
    FakeReply listCollections(qint64 userId, bool deleted) const;
    FakeReply createCollection(qint64 userId, const QJsonObject& body);
    FakeReply updateCollection(qint64 userId, qint64 id, const QJsonObject& body);
    FakeReply deleteCollection(qint64 userId, qint64 id);
    FakeReply restoreCollection(qint64 userId, qint64 id);
    FakeReply purgeCollection(qint64 userId, qint64 id);
    // Checks the whole list before it writes, so a refused entry leaves the earlier ones unapplied
    // too.
    FakeReply reorderCollections(qint64 userId, const QJsonArray& entries);
    FakeReply collectionPrompts(qint64 userId, qint64 id) const;
    FakeReply addToCollection(qint64 userId, qint64 id, const QJsonObject& body);
    FakeReply removeFromCollection(qint64 userId, qint64 id, qint64 promptId);

    // Stitches and templates.
    FakeReply listStitches(qint64 userId) const;
    FakeReply getStitch(qint64 userId, qint64 id) const;
    FakeReply createStitch(qint64 userId, const QJsonObject& body);
    FakeReply updateStitch(qint64 userId, qint64 id, const QJsonObject& body);
    FakeReply setStitchPrompts(qint64 userId, qint64 id, const QJsonObject& body);
    FakeReply deleteStitch(qint64 userId, qint64 id);
    FakeReply restoreStitch(qint64 userId, qint64 id);
    FakeReply trackStitchCopy(qint64 userId, qint64 id);
    FakeReply listTemplates(qint64 userId) const;
    FakeReply saveTemplate(qint64 userId, const QJsonObject& body);

    // The change feed.
    FakeReply changes(qint64 userId, const FakeRequest& request) const;

private:
    // State of one public link. An empty password means the link is open, and an absent expiresAt
    // means it does not run out. The record holds this in an optional, where an empty optional
    // means it was not shared or the link was withdrawn.
    struct Share {
        QString token;
        QString password;
        std::optional<QDateTime> expiresAt;
    };
    // The JSON carries a copy of the link's token and of whether it has a password, so share() and
    // unshare() must change both the JSON and the share member. savedFromToken is the token of the
    // link this prompt was copied from, and is empty for other prompts.
    struct PromptRecord {
        qint64 ownerId = 0;
        QJsonObject json;
        QList<QJsonObject> versions;
        std::optional<Share> share;
        QString savedFromToken;
    };
    // Unlike a prompt, the stored JSON holds neither the share token nor the prompt count;
    // collectionJson() works both out for each reply. promptIds keeps the order of adding, holds
    // no id twice, and may still name prompts that are trashed or gone.
    struct CollectionRecord {
        qint64 ownerId = 0;
        QJsonObject json;
        QList<qint64> promptIds;
        std::optional<Share> share;
        QString savedFromToken;
    };
    struct StitchRecord {
        qint64 ownerId = 0;
        QJsonObject json; // without "prompts"
        QList<qint64> promptIds;
        bool deleted = false;
    };
    struct TemplateRecord {
        std::optional<qint64> ownerId;
        QJsonObject json;
    };
    // One entry of a user's change log. Purging a collection sets both deleted and purged and
    // leaves contentUpdatedAt empty, since no record is left to take a time from.
    struct Change {
        qint64 seq = 0;
        QDateTime at;
        QString kind;
        qint64 id = 0;
        bool deleted = false;
        bool purged = false;
        QString contentUpdatedAt;
        QString purgedAt;
        qint64 nextSeq = 0; // the same record's next change, 0 while this is its latest
    };

    QString stamp();
    // purgeCollection() calls this directly instead of logCollection(), as the record has already
    // left the map by then.
    void logChange(qint64 userId, const QString& kind, qint64 id, bool deleted, bool purged,
                   const QString& contentUpdatedAt);
    // The feed's records after afterSeq up to uptoSeq, in seq order, at most count of them.
    QList<Change> feedWindow(qint64 userId, qint64 afterSeq, qint64 uptoSeq, qsizetype count) const;
    void logPrompt(qint64 id);
    void logCollection(qint64 id);
    void logStitch(qint64 id);

    PromptRecord* ownPrompt(qint64 userId, qint64 id);
    const PromptRecord* ownPrompt(qint64 userId, qint64 id) const;
    CollectionRecord* ownCollection(qint64 userId, qint64 id);
    const CollectionRecord* ownCollection(qint64 userId, qint64 id) const;
    StitchRecord* ownStitch(qint64 userId, qint64 id);
    const StitchRecord* ownStitch(qint64 userId, qint64 id) const;

    static std::optional<QString> applyPromptFields(QJsonObject& json, const QJsonObject& body);
    void addVersion(PromptRecord& record, const QString& message);
    qint64 insertPrompt(qint64 userId, QJsonObject json);
    QJsonObject collectionJson(const CollectionRecord& record) const;
    QJsonObject stitchJson(const StitchRecord& record) const;
    QJsonObject stitchSummary(const StitchRecord& record) const;
    std::optional<QString> validStitchPrompts(qint64 userId, const QJsonValue& ids, QList<qint64>& out) const;
    void touchCollection(CollectionRecord& record);
    // The result covers trashed sub-collections as well, which restoreCollection() needs in order
    // to find them.
    QList<qint64> descendants(qint64 collectionId) const;
    bool wouldCycle(qint64 collectionId, qint64 parentId) const;
    QString newShareToken();
    static bool shareLive(const std::optional<Share>& share);
    // Live until it carries a deletedAt stamp.
    static bool isLive(const QJsonObject& json);

    FakeClock& clock_;
    QString baseUrl_;
    bool trashRefusesEdits_ = false;
    // Counts up from 1, so 0 is not handed out as an id. That matters because toInteger() also
    // gives 0 for a null or missing JSON value.
    qint64 nextId_ = 1;
    qint64 nextVersionId_ = 1;
    qint64 nextSeq_ = 1;
    QMap<qint64, PromptRecord> prompts_;
    // A QMap iterates in ascending id order; collections() depends on this to break ties between
    // equal sortOrder values.
    QMap<qint64, CollectionRecord> collections_;
    QMap<qint64, StitchRecord> stitches_;
    QMap<qint64, TemplateRecord> templates_;
    QHash<qint64, QList<Change>> changes_;
    // Per user, where in the log each record's latest change sits (by kind and id).
    QHash<qint64, QHash<QPair<QString, qint64>, qsizetype>> latestChange_;
};

} // namespace cadrel::test
