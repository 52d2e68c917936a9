#include "app/sidebar/CollectionActions.h"
#include "app/sidebar/CollectionEditor.h"
#include "app/sidebar/CollectionTree.h"
#include "app/sidebar/CollectionTreeRow.h"
#include "app/sidebar/DraggedCollectionID.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/sidebar/SidebarFixture.h"
#include "tests/support/FakeService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMimeData>
#include <QTest>

namespace cadrel::test {
namespace {

// The sidebar's collection writes against the fake service over HTTP, sent by the real sync engine.
class CollectionSyncTest : public SidebarFixture {
protected:
    CollectionSyncTest() : account(fake.addSignedInUser()) {
        core::APIClientConfig config{fake.baseUrl(), QStringLiteral("macos"),
                                     QStringLiteral("CadrelTest/1.0"), QStringLiteral("1.0")};
        api = std::make_unique<core::APIClient>(config, nullptr,
                                                std::make_unique<MemoryTokenStore>(account.token));
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        sent = std::make_unique<core::LocalWrites>(*store, *sync);
    }

    // The sidebar's services with the real engine behind the writes.
    app::SidebarServices sending() {
        return app::SidebarServices{*store, *index, *sent, *sync, *settings, nullptr};
    }

    // Waits for drains started without being awaited (moves) to have sent everything.
    void waitForOutbox() {
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !sync->isDraining() && store->pendingWriteOps().isEmpty(); }, 10000));
    }

    qint64 create(const QString& name, std::optional<qint64> parent = std::nullopt,
                  std::optional<QString> icon = std::nullopt) {
        app::CollectionEditor editor(nullptr, parent);
        editor.load();
        editor.name = name;
        editor.icon = std::move(icon);
        QCoro::waitFor(editor.save(*sent, *sync));
        for (const auto& c : store->allCollections())
            if (c->name() == name)
                return c->id();
        ADD_FAILURE() << "not created: " << name.toStdString();
        return 0;
    }

    // "name(parent name)" per live collection, in tree order with depth, from the cache.
    QStringList cachedTree() {
        QStringList lines;
        const app::CollectionTree tree(store->allCollections());
        QSet<qint64> all;
        for (const auto& c : tree.collections())
            all.insert(c->id());
        for (const auto& node : tree.visibleNodes(all))
            lines.append(QString(node.depth * 2, u' ') + node.collection->name());
        return lines;
    }

    // The same drawing of the service's live collections, ordered by the same rule.
    QStringList serviceTree() {
        QList<core::CachedCollectionPtr> live;
        for (const QJsonValue& value : fake.collections(account.userId, false)) {
            const QJsonObject json = value.toObject();
            core::CachedCollection::Attributes attributes;
            attributes.id = json.value("id").toInteger();
            attributes.name = json.value("name").toString();
            if (!json.value("parentId").isNull() && !json.value("parentId").isUndefined())
                attributes.parentId = json.value("parentId").toInteger();
            attributes.sortOrder = json.value("sortOrder").toInteger();
            live.append(std::make_shared<core::CachedCollection>(attributes));
        }
        const app::CollectionTree tree(live);
        QSet<qint64> all;
        for (const auto& c : live)
            all.insert(c->id());
        QStringList lines;
        for (const auto& node : tree.visibleNodes(all))
            lines.append(QString(node.depth * 2, u' ') + node.collection->name());
        return lines;
    }

    FakeService fake;
    FakeService::Account account;
    std::unique_ptr<core::APIClient> api;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<core::LocalWrites> sent;
};

TEST_F(CollectionSyncTest, CreateRenameNestReorderAndDeleteReachTheService) {
    const qint64 work = create("Work", std::nullopt, QStringLiteral("💼"));
    const qint64 home = create("Home");
    const qint64 ideas = create("Ideas");
    EXPECT_GT(work, 0);
    EXPECT_GT(ideas, 0);
    EXPECT_EQ(serviceTree(), (QStringList{"Work", "Home", "Ideas"}));
    for (const auto& op : store->allWriteOps())
        ADD_FAILURE() << "left in the outbox: " << op->kindRaw().toStdString();

    // Rename through the editor.
    app::CollectionEditor rename(store->collection(work), std::nullopt);
    rename.load();
    rename.name = "Work stuff";
    QCoro::waitFor(rename.save(*sent, *sync));

    // Nest by dragging Ideas into Work, then reorder Home above Work, through the sidebar's rows.
    settings->setExpandedCollectionIDs({});
    app::SidebarView view(sending(), window);
    view.resize(240, 600);
    view.show();
    const auto rowNamed = [&view](const QString& name) -> app::CollectionTreeRow* {
        for (auto* row : view.treeRows())
            if (row->collection()->name() == name)
                return row;
        return nullptr;
    };
    const auto dropOn = [](app::CollectionTreeRow* row, qint64 dragged, int y) {
        ASSERT_TRUE(row);
        const std::unique_ptr<QMimeData> data(app::DraggedCollectionID{dragged}.toMimeData());
        QDragEnterEvent enter(QPoint(40, y), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &enter);
        QDropEvent event(QPointF(40, y), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &event);
        EXPECT_TRUE(event.isAccepted());
    };
    view.refresh();
    dropOn(rowNamed("Work stuff"), ideas, 13);
    waitForOutbox();
    view.refresh();
    dropOn(rowNamed("Work stuff"), home, 2);
    waitForOutbox();
    EXPECT_EQ(serviceTree(), (QStringList{"Home", "Work stuff", "  Ideas"}));

    // Nested creation under Ideas, then delete Home.
    create("Drafts", ideas);
    view.collectionActions().deleteCollection(store->collection(home));
    waitForOutbox();
    EXPECT_EQ(serviceTree(), (QStringList{"Work stuff", "  Ideas", "    Drafts"}));
    EXPECT_TRUE(store->pendingWriteOps().isEmpty());

    // The service's changes come back by pull and the cache draws the same tree.
    QCoro::waitFor(sync->pullDeltas());
    EXPECT_TRUE(sync->lastError().isEmpty()) << sync->lastError().toStdString();
    EXPECT_EQ(cachedTree(), serviceTree());
    for (const auto& c : store->allCollections(true))
        EXPECT_GT(c->id(), 0) << "provisional row left: " << c->name().toStdString();
    const QJsonObject workJson = [&] {
        for (const QJsonValue& value : fake.collections(account.userId, false))
            if (value.toObject().value("id").toInteger() == work)
                return value.toObject();
        return QJsonObject{};
    }();
    EXPECT_EQ(workJson.value("icon").toString(), QStringLiteral("💼"));
    for (const FakeRequest& request : fake.requests())
        EXPECT_FALSE(request.path.contains("/-")) << request.path.toStdString();
}

// A collection made while the service is out of reach stays in the sidebar, drawn as not yet
// synced, and turns into the service's record once the service takes it.
TEST_F(CollectionSyncTest, ACollectionMadeOfflineStaysInTheSidebarUntilSent) {
    fake.stop();
    const qint64 provisional = create("Offline");
    EXPECT_LT(provisional, 0);
    app::SidebarView view(sending(), window);
    view.resize(240, 600);
    view.show();
    view.refresh();
    const auto rowNamed = [&view](const QString& name) -> app::CollectionTreeRow* {
        for (auto* row : view.treeRows())
            if (row->collection()->name() == name)
                return row;
        return nullptr;
    };
    ASSERT_TRUE(rowNamed("Offline"));
    EXPECT_TRUE(rowNamed("Offline")->isUnsent());
    EXPECT_EQ(rowNamed("Offline")->toolTip(), "Not yet synced");

    fake.restart();
    sync->requestDrain();
    waitForOutbox();
    view.refresh();
    ASSERT_TRUE(rowNamed("Offline"));
    EXPECT_GT(rowNamed("Offline")->collection()->id(), 0);
    EXPECT_FALSE(rowNamed("Offline")->isUnsent());
    EXPECT_EQ(serviceTree(), (QStringList{"Offline"}));
}

// The sidebar's rename made while a drain is running (here one that waits on a slow service) used
// to stay in the outbox until some later write; now the drain that follows sends it.
TEST_F(CollectionSyncTest, ARenameSavedWhileADrainRunsIsSentByTheNextDrain) {
    const qint64 work = create("Work");
    const qint64 home = create("Home");
    fake.delayNext(1, std::chrono::milliseconds(300));
    app::SidebarView view(sending(), window);
    view.collectionActions().deleteCollection(store->collection(home));
    ASSERT_TRUE(sync->isDraining());

    app::CollectionEditor rename(store->collection(work), std::nullopt);
    rename.load();
    rename.name = "Work stuff";
    QCoro::waitFor(rename.save(*sent, *sync));
    waitForOutbox();
    EXPECT_EQ(serviceTree(), QStringList{"Work stuff"});
}

} // namespace
} // namespace cadrel::test
