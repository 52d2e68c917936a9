/*
 * Checks the text forms of the sync enums and how a write operation fills its defaults and holds
 * its payload, all on objects in memory with no store opened. Reading an enum comes in two kinds:
 * fromStored always yields a value, using a fixed fallback for unknown text, while fromRawValue
 * and decode yield an empty result. Payloads go in as an object or as raw text and are compared
 * after being read back.
 */
#include "core/store/KVMetadata.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/SyncState.h"
#include "core/store/WriteOp.h"
#include "tests/support/JsonFixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

TEST(SyncRecords, RawValuesMatchExactlyWithFixedFallbacks) {
    EXPECT_EQ(SyncStates::fromStored("pendingDelete"), SyncState::pendingDelete);
    EXPECT_EQ(WriteOpKinds::fromStored("collectionUnshare"), WriteOpKind::collectionUnshare);
    EXPECT_EQ(WriteOpStatuses::fromStored("inFlight"), WriteOpStatus::inFlight);
    // Matching neither folds case nor trims. Since the fallback is itself synced, only the
    // fromRawValue check shows that "synced " was not matched.
    for (const char* raw : {"PendingDelete", "", "pending delete", "synced "}) {
        EXPECT_EQ(SyncStates::fromStored(raw), SyncState::synced) << raw;
        EXPECT_FALSE(SyncStates::fromRawValue(raw)) << raw;
    }
    for (const char* raw : {"CollectionUnshare", "", "promptupdate"})
        EXPECT_EQ(WriteOpKinds::fromStored(raw), WriteOpKind::promptUpdate) << raw;
    for (const char* raw : {"Pending", "", "done"})
        EXPECT_EQ(WriteOpStatuses::fromStored(raw), WriteOpStatus::pending) << raw;

    // Adding or removing a kind means changing this count; the loop then takes each listed kind
    // through encode and back.
    ASSERT_EQ(WriteOpKinds::allCases().size(), 20);
    for (WriteOpKind kind : WriteOpKinds::allCases())
        EXPECT_EQ(WriteOpKinds::decode(WriteOpKinds::encode(kind)), kind);
    EXPECT_EQ(WriteOpKinds::rawValue(WriteOpKind::collectionPermanentDelete), "collectionPermanentDelete");
    EXPECT_FALSE(WriteOpKinds::decode(json("\"nope\"")));
    // A JSON number is not read as an enumerator's position, even 0.
    EXPECT_FALSE(SyncStates::decode(json("0")));
    EXPECT_EQ(WriteOpStatuses::decode(json("\"failed\"")), WriteOpStatus::failed);
}

TEST(SyncRecords, NewWriteOpIsPendingWithCompactPayload) {
    // Clock readings on both sides bound createdAt without fixing an exact time.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QUuid id = QUuid::createUuid();
    WriteOp empty(id, WriteOpKind::promptCreate, std::nullopt, {}, std::nullopt);
    EXPECT_EQ(empty.id(), id);
    EXPECT_EQ(empty.kindRaw(), "promptCreate");
    EXPECT_EQ(empty.payloadJSON(), "{}");
    EXPECT_EQ(empty.statusRaw(), "pending");
    EXPECT_EQ(empty.attempts(), 0);
    EXPECT_FALSE(empty.lastError());
    EXPECT_FALSE(empty.targetId());
    EXPECT_GE(empty.createdAt(), before);
    EXPECT_LE(empty.createdAt(), QDateTime::currentDateTimeUtc());

    const QJsonObject payload{{"title", "Hi"}, {"n", 3}, {"on", true}};
    WriteOp op(QUuid::createUuid(), WriteOpKind::promptUpdate, 42, payload, QString("2026-01-01T00:00:00Z"));
    // No key or value here contains a space, so one could only come from formatting.
    EXPECT_FALSE(op.payloadJSON().contains(' '));
    EXPECT_EQ(op.payload(), payload);
    EXPECT_EQ(op.targetId(), 42);
    EXPECT_EQ(op.lastSeenContentUpdatedAt(), "2026-01-01T00:00:00Z");

    op.setKind(WriteOpKind::promptShare);
    op.setStatus(WriteOpStatus::failed);
    EXPECT_EQ(op.kindRaw(), "promptShare");
    EXPECT_EQ(op.statusRaw(), "failed");
}

TEST(SyncRecords, UnreadablePayloadReadsEmpty) {
    WriteOp op(QUuid::createUuid(), WriteOpKind::promptUpdate, 1, {}, std::nullopt);
    // Covers JSON that is not an object, malformed text, no text and an empty object. One
    // operation is reused, so each new text must replace the last.
    for (const char* text : {"[1,2]", "3", "\"x\"", "not json", "", "{}"}) {
        op.setPayloadJSON(text);
        EXPECT_TRUE(op.payload().isEmpty()) << text;
    }
    op.setPayloadJSON(R"({"a":[1,{"b":null}]})");
    EXPECT_EQ(op.payload().value("a").toArray().size(), 2);
}

TEST(SyncRecords, MetadataKeysAndRecord) {
    // Compared as literal text, so changing a key's string fails here even if its constant keeps
    // its name.
    EXPECT_STREQ(KVMetadataKey::lastSyncSince, "sync.lastSince");
    EXPECT_STREQ(KVMetadataKey::inFlightCursor, "sync.inFlightCursor");
    KVMetadata record("k", "v");
    record.setValue("w");
    EXPECT_EQ(record.key(), "k");
    EXPECT_EQ(record.value(), "w");
}
