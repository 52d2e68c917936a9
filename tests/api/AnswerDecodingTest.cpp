// Large answers are decoded on a worker thread while the event loop keeps running; small ones at
// once. Either way the records, and the errors, are the same.
#include "core/api/AnswerDecoding.h"
#include "core/api/ResponseDecoding.h"
#include "core/models/Prompt.h"
#include "core/models/SyncDelta.h"
#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

namespace cadrel::test {
namespace {

using core::DecodingError;
namespace decode = core::ResponseDecoding;

QByteArray feedPage(int items) {
    QJsonArray list;
    for (int i = 1; i <= items; ++i)
        list.append(QJsonObject{
            {"kind", "prompt"},
            {"id", i},
            {"deleted", i % 7 == 0},
            {"content_updated_at", QString("2026-12-01T10:00:%1.000Z").arg(i % 60, 2, 10, QChar('0'))}});
    return QJsonDocument(QJsonObject{{"items", list}, {"cursor", "next"}}).toJson(QJsonDocument::Compact);
}

// The decoder below waits, on whatever thread runs it, until the event loop of the test's thread
// has run a queued call: run on that thread it would wait in vain and fail.
QSemaphore eventLoopRan;
QThread* decodingThread = nullptr;

core::SyncDelta decodeOnceTheEventLoopRan(const QByteArray& body) {
    decodingThread = QThread::currentThread();
    if (!eventLoopRan.tryAcquire(1, 10'000))
        throw DecodingError(QStringLiteral("the event loop did not run while decoding"));
    return decode::record<core::SyncDelta>(body);
}

core::SyncDelta decodeHere(const QByteArray& body) {
    decodingThread = QThread::currentThread();
    return decode::record<core::SyncDelta>(body);
}

QString detailOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DecodingError& error) {
        return error.detail();
    } catch (...) {
    }
    return QStringLiteral("not a decoding error");
}

TEST(AnswerDecodingTest, LargeAnswersAreDecodedWhileTheEventLoopRuns) {
    const QByteArray body = feedPage(200);
    ASSERT_GT(body.size(), 4096);
    QTimer::singleShot(0, [] { eventLoopRan.release(); });
    const core::SyncDelta decoded = awaitTask(core::decodeAnswer(body, 4096, &decodeOnceTheEventLoopRan));
    EXPECT_NE(decodingThread, QThread::currentThread());
    EXPECT_EQ(decoded.toJson(), decode::record<core::SyncDelta>(body).toJson());
    EXPECT_EQ(decoded.items.size(), 200);

    // Below the threshold the answer is decoded at once, on the caller's thread.
    decodingThread = nullptr;
    awaitTask(core::decodeAnswer(feedPage(2), 4096, &decodeHere));
    EXPECT_EQ(decodingThread, QThread::currentThread());
}

TEST(AnswerDecodingTest, DecodingErrorsAreTheSameOnEitherPath) {
    for (const QByteArray& body : {QByteArray("{\"items\": [") + QByteArray(8192, ' '),
                                   QByteArray("[") + QByteArray(8192, ' ') + "]"}) {
        const QString here = detailOf(failureOf(core::decodeAnswer(body, body.size() + 1, &decodeHere)));
        const QString worker = detailOf(failureOf(core::decodeAnswer(body, 1, &decodeHere)));
        EXPECT_NE(here, "not a decoding error");
        EXPECT_EQ(worker, here);
    }
}

// Through the client: a library page of long prompts gives the same records whichever way it is
// decoded.
TEST(AnswerDecodingTest, ClientGivesTheSameRecordsForLargeAnswers) {
    FakeService fake;
    const FakeService::Account account = fake.addSignedInUser();
    for (int i = 0; i < 40; ++i)
        fake.addPrompt(account.userId, {{"title", QString("Long %1").arg(i)},
                                        {"prompt", QString("Body %1 ").arg(i).repeated(4000)},
                                        {"tags", QJsonArray{"a", QString("t%1").arg(i)}}});
    ClientFixture client(fake.baseUrl(), account.token);
    core::RequestLimits limits = client.client->limits();
    ASSERT_GT(limits.offThreadDecodeBytes, 0);
    const auto page = [&](qint64 offThreadBytes) {
        limits.offThreadDecodeBytes = offThreadBytes;
        client.client->setLimits(limits);
        QJsonArray records;
        for (const core::Prompt& prompt : awaitTask(client.client->getPrompts({})))
            records.append(prompt.toJson());
        return records;
    };
    const QJsonArray onWorker = page(1);
    const QJsonArray here = page(std::numeric_limits<qint64>::max());
    EXPECT_EQ(onWorker.size(), 40);
    EXPECT_EQ(onWorker, here);
}

} // namespace
} // namespace cadrel::test
