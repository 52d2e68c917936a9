/*
 * Gives each AI tools test a signed-in client talking to a local fake service, with a store on
 * disk and a write path that a test can inspect afterwards. A test scripts the fake's answers,
 * drives the code under test through services(), then compares what the fake received with what
 * the store holds. The members build on one another, so their declaration order is also the setup
 * order, and they are torn down in reverse.
 */
#pragma once

#include "app/ai/AIServices.h"
#include "core/ai/AIServiceRequest.h"
#include "core/store/CachedPrompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/TemporaryStore.h"
#include "tests/support/WaitUntil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

// An upper limit only: waits end as soon as their signal or condition arrives, so a large value
// costs time just when a test fails.
inline constexpr int kAIWaitMs = 10000;

// The AI tools' services over a signed-in client, a store on disk and the fake service on
// 127.0.0.1.
struct AIToolsFixture : ::testing::Test {
    FakeService fake;
    FakeService::Account account = fake.addSignedInUser();
    ClientFixture client{fake.baseUrl(), account.token};
    core::AIServiceRequest ai{*client.client, client.network};
    TemporaryStore storeDir;
    std::unique_ptr<core::LibraryStore> store = storeDir.open();
    FakeSyncEngine sync;
    core::LocalWrites writes{*store, sync};

    app::AIServices services() { return {ai, *client.client, writes}; }

    // The last request the fake received on that path.
    FakeRequest lastRequestTo(const QByteArray& path) const {
        // The local list keeps both reverse iterators on the same snapshot of the requests.
        const QList<FakeRequest> all = fake.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (it->path == path)
                return *it;
        }
        // Fails the test but still returns an empty request, so the caller's comparisons go on.
        ADD_FAILURE() << "nothing sent to " << path.constData();
        return {};
    }
    int requestsTo(const QByteArray& path) const {
        int count = 0;
        for (const FakeRequest& request : fake.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }
    QJsonObject createdOnService(qint64 id) const {
        return fake.prompt(account.userId, id).value_or(QJsonObject());
    }
};

// A text of about 3,000 characters, longer than a label holds, with accents and a pair of surrogates.
inline QString longResultItem() {
    QString item;
    for (int i = 0; item.size() < 3000; ++i)
        item += QStringLiteral("Step %1 names no reader, caf\u00e9 \U0001F389; ").arg(i);
    item.truncate(3000);
    // Steps 0 to 87 take 10 × 33 + 78 × 34 = 2982 units, so the cut at 3000 falls inside step 88,
    // before its emoji. If the wording changes, this keeps half a surrogate pair from ending the
    // text, which would not survive UTF-8.
    if (item.back().isHighSurrogate())
        item.chop(1);
    return item;
}

// What Ctrl+A then Ctrl+C in `box` put on the clipboard.
inline QString copiedByKeys(QWidget* box) {
    box->setFocus();
    // Cleared first, so a copy that does nothing can't pass on older clipboard text.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

// The prompt lives in memory only and is not put in the store, so store counts in the tests see
// just what a tool created.
inline core::CachedPromptPtr cachedPrompt(const QString& text,
                                          std::optional<QString> description = std::nullopt,
                                          std::optional<QString> outputJSON = std::nullopt) {
    core::CachedPrompt::Attributes attributes;
    attributes.id = 41;
    attributes.title = QStringLiteral("Summary");
    attributes.promptDescription = std::move(description);
    attributes.promptText = text;
    attributes.outputTypeRaw = QStringLiteral("markdown");
    attributes.outputJSON = std::move(outputJSON);
    return std::make_shared<core::CachedPrompt>(attributes);
}

} // namespace cadrel::test
