#include "LibraryWindowFixture.h"

#include "app/common/LibraryIndex.h"
#include "app/common/NewPromptFiling.h"
#include "app/common/PromptCopier.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibraryTexts.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/api/NotificationCenter.h"
#include "core/store/CachedCollection.h"
#include "core/store/WriteOp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace cadrel::test {
namespace {

using app::LibraryWindowController;

class LibraryWindowControllerTest : public LibraryWindowFixture {
protected:
    // Members are initialized before this body runs, so the controller declared further down
    // already exists and its hook can be set. The hook captures the fixture, which owns the
    // controller and so outlives it.
    LibraryWindowControllerTest() {
        // The window's dialog: every question is recorded and answered with `agree`.
        controller->askToConfirm = [this](const app::LibraryTexts::DeleteQuestion& question,
                                          const std::function<void()>& confirmed) {
            questions.append(question);
            if (agree)
                confirmed();
        };
    }

    // services() hands out references to members of the base fixture. Those are destroyed after
    // this member, so the references hold for the controller's whole life.
    std::unique_ptr<LibraryWindowController> controller =
        std::make_unique<LibraryWindowController>(services());
    // The state belongs to the controller, so this must not be called after controller.reset().
    app::LibraryWindowState& s() { return controller->state(); }
    QList<app::LibraryTexts::DeleteQuestion> questions;
    bool agree = true;
};

TEST_F(LibraryWindowControllerTest, DeletingAsksFirstAsTheSettingSaysAndACancelChangesNothing) {
    const auto p = addPrompt(1, [](Attributes& a) { a.title = "Intro"; });
    const auto q = addPrompt(2);
    // The empty title makes the question say "Untitled", and the deletion time puts the prompt in
    // the trash, where deleting for good applies.
    const auto trashed = addPrompt(3, [](Attributes& a) {
        a.title.clear();
        a.deletedAt = "2026-03-02T00:00:00Z";
    });
    using Question = app::LibraryTexts::DeleteQuestion;
    const Question trashOne{QString::fromUtf8("Move \u201CIntro\u201D to Trash?"),
                            "You can restore it from Trash for 30 days.", "Move to Trash"};
    const Question trashTwo{"Move 2 prompts to Trash?", "You can restore them from Trash for 30 days.",
                            "Move to Trash"};
    const Question deleteOne{QString::fromUtf8("Delete \u201CUntitled\u201D permanently?"),
                             QString::fromUtf8("This can\u2019t be undone."), "Delete"};

    // Cancelled: nothing is written, the bulk selection stays.
    agree = false;
    controller->moveToTrash(p);
    s().setBulkSelection({1, 2});
    controller->bulkMoveToTrash();
    controller->deletePermanently(trashed);
    // Each action has asked once, in the order of the calls. The bulk question counts the prompts,
    // while the single ones quote the title.
    EXPECT_EQ(questions, (QList<Question>{trashOne, trashTwo, deleteOne}));
    EXPECT_FALSE(m_store->prompt(1)->deletedAt());
    EXPECT_FALSE(m_store->prompt(2)->deletedAt());
    EXPECT_TRUE(m_store->prompt(3));
    EXPECT_EQ(s().bulkSelection().size(), 2);
    EXPECT_TRUE(m_store->allWriteOps().isEmpty());

    // With the setting off, moving to the trash asks nothing; deleting for good still asks.
    questions.clear();
    agree = true;
    settings.setConfirmBeforeDelete(false);
    controller->moveToTrash(p);
    controller->deletePermanently(trashed);
    // One question for two actions: the move to the trash went ahead unasked.
    EXPECT_EQ(questions, QList<Question>{deleteOne});
    EXPECT_TRUE(m_store->prompt(1)->deletedAt());
    // Deleting for good removes the prompt from the store, whereas the trash only sets its
    // deletion time, as the line above shows for prompt 1.
    EXPECT_FALSE(m_store->prompt(3));
    EXPECT_FALSE(q->deletedAt());
}

TEST_F(LibraryWindowControllerTest, CopyPutsTextOnClipboardMarksRecordsUseAndTracks) {
    const auto a = addPrompt(1, [](Attributes& x) { x.promptText = "Alpha body"; });
    const auto b = addPrompt(2, [](Attributes& x) { x.promptText = "Beta body"; });
    controller->copyPrompt(a);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Alpha body");
    EXPECT_EQ(s().copiedPromptID(), 1);
    EXPECT_TRUE(reopen()->prompt(1)->lastUsedAt());
    // The report travels from the copier through the callback that the fixture gave it to the
    // backend, which notes the id.
    EXPECT_EQ(backend.copies, (QList<qint64>{1}));
    EXPECT_EQ(m_sync.drains, 0) << "recording a use queues nothing";

    // This copy comes while the first marker is still set, so two resets are now due, one for each
    // prompt.
    controller->copyPrompt(b);
    EXPECT_EQ(s().copiedPromptID(), 2);
    // The earlier copy's reset finds another marker and leaves it; the later one clears it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s().copiedPromptID(); }, 5000));
}

// A change the store refuses leaves the list as it was and says why in the window's toast.
TEST_F(LibraryWindowControllerTest, AChangeTheStoreRefusesIsToldInTheToast) {
    const auto p = addPrompt(1);
    // The trigger makes SQLite refuse each insert into the queue of write operations. A change and
    // its queued operation must fail together: a pin kept without its operation would never reach
    // the service.
    ASSERT_TRUE(m_temp.execSql("CREATE TRIGGER refuse BEFORE INSERT ON \"WriteOp\" BEGIN SELECT "
                               "RAISE(ABORT, 'planted failure'); END"));
    controller->togglePin(p);
    EXPECT_FALSE(p->pinned());
    EXPECT_EQ(s().importToast(),
              QStringLiteral("Couldn't save: the library file could not be read or written"));

    // The first toast is removed so that the same text below can only come from the bulk action.
    s().setImportToast(std::nullopt);
    s().setBulkSelection({1});
    controller->bulkToggleArchived();
    EXPECT_FALSE(p->archived());
    EXPECT_EQ(s().importToast(),
              QStringLiteral("Couldn't save: the library file could not be read or written"));
    EXPECT_TRUE(reopen()->allWriteOps().isEmpty());
}

TEST_F(LibraryWindowControllerTest, DuplicateCachesAndSelectsTheServiceCopy) {
    const auto p = addPrompt(1, [](Attributes& x) { x.title = "Intro"; });
    backend.createdRecord = FakeLibraryBackend::record(50, "Intro (copy)");
    QCoro::waitFor(controller->duplicate(p));
    ASSERT_EQ(backend.created.size(), 1);
    EXPECT_EQ(backend.created[0].value("title"), "Intro (copy)");
    // The service gives the copy its number, so the original's id must not be sent along.
    EXPECT_FALSE(backend.created[0].contains("id"));
    EXPECT_EQ(s().selectedPromptID(), 50);
    EXPECT_TRUE(m_store->prompt(50));
    // The copy was made by a direct call to the service. A queued operation on top of that would
    // create it a second time.
    EXPECT_TRUE(m_store->allWriteOps().isEmpty());
}

TEST_F(LibraryWindowControllerTest, FailedDuplicateChangesNothing) {
    const auto p = addPrompt(1);
    s().setSelectedPromptID(1);
    // No record has been set for the create call to return, so the duplicate has nothing to cache
    // or select.
    QCoro::waitFor(controller->duplicate(p));
    EXPECT_EQ(s().selectedPromptID(), 1);
    EXPECT_EQ(m_store->allPrompts().size(), 1);
}

// A duplicate that outlives its window still caches the copy and touches nothing of the window.
TEST_F(LibraryWindowControllerTest, DuplicateOutlivingTheWindowStillCaches) {
    const auto p = addPrompt(1);
    backend.createdRecord = FakeLibraryBackend::record(60, "copy");
    // The spy is set up before the call starts, so the save cannot slip past it.
    QSignalSpy saves(m_store.get(), &core::LibraryStore::changed);
    // The task is not waited for. It runs up to its first suspension and is still waiting for the
    // backend when the next line destroys the window.
    controller->duplicate(p);
    controller.reset();
    ASSERT_TRUE(saves.wait(5000));
    EXPECT_TRUE(m_store->prompt(60));
}

TEST_F(LibraryWindowControllerTest, CollectionMembersAreFetchedOncePerWindow) {
    addPrompt(1);
    // Prompt 1 is already in the store and 7 is not, so the fetch has to merge with the cache and
    // not just add to it.
    backend.members =
        QList<core::Prompt>{FakeLibraryBackend::record(7, "seven"), FakeLibraryBackend::record(1, "one")};
    QSignalSpy spy(&s(), &app::LibraryWindowState::visiblePromptsChanged);
    // Selecting the collection is enough to start the fetch; the test does not ask for one itself
    // until the members are known.
    s().setSelectedCollectionID(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s().visiblePrompts().size() == 2; }, 5000));
    EXPECT_EQ(ids(s().visiblePrompts()), (QList<qint64>{7, 1})) << "cache order: 7 was cached last";
    s().setSelectedCollectionID(std::nullopt);
    s().setSelectedCollectionID(3);
    // The members are known by now, so neither the second selection nor this direct call asks the
    // backend again, and its list of fetches stays at a single 3.
    QCoro::waitFor(controller->loadCollectionPrompts(3));
    EXPECT_EQ(backend.collectionFetches, (QList<qint64>{3}));
}

// Members still on their way when the account ends (a sign-out, another account signing in) are
// not stored: the store is the next account's by then.
TEST_F(LibraryWindowControllerTest, MembersArrivingAfterTheirAccountEndedAreNotStored) {
    backend.members = QList<core::Prompt>{FakeLibraryBackend::record(9, "theirs")};
    // The load starts at once and stops at the backend call, so the signal on the next line
    // reaches it before the members do.
    QCoro::Task<> load = controller->loadCollectionPrompts(4);
    emit m_sync.accountEnded();
    QCoro::waitFor(std::move(load));
    EXPECT_FALSE(m_store->prompt(9));
    // Nothing is noted for the window either, so collection 4 does not count as loaded with
    // another account's members.
    EXPECT_FALSE(s().hasCollectionMembers(4));
}

TEST_F(LibraryWindowControllerTest, FailedMembershipFetchIsRetriedOnNextSelection) {
    s().setSelectedCollectionID(3);
    // The selection made the first fetch and this call makes the second. A collection counts as
    // loaded only once its members have arrived, so a failure does not block another try.
    QCoro::waitFor(controller->loadCollectionPrompts(3));
    EXPECT_FALSE(s().hasCollectionMembers(3));
    EXPECT_EQ(backend.collectionFetches.size(), 2);
}

TEST_F(LibraryWindowControllerTest, MembershipLoadOutlivingTheWindowStillUpserts) {
    backend.members = QList<core::Prompt>{FakeLibraryBackend::record(8, "eight")};
    s().setSelectedCollectionID(4);
    QSignalSpy saves(m_store.get(), &core::LibraryStore::changed);
    // The selection above has started the load; the window goes before the event loop has had a
    // chance to deliver the members.
    controller.reset();
    ASSERT_TRUE(saves.wait(5000));
    EXPECT_TRUE(m_store->prompt(8));
}

TEST_F(LibraryWindowControllerTest, BulkActionsActOnVisibleSelectionAndUpdateTheBar) {
    for (qint64 id : {1, 2, 3})
        addPrompt(id);
    s().toggleBulkMode();
    s().setBulkSelection({1, 2, 3});

    // A draft of nothing but blanks is refused: the call returns false, the popover stays open,
    // the text stays as typed and no drain is started.
    s().setBulkTagDraft("  \t ");
    s().setShowingBulkTagPopover(true);
    EXPECT_FALSE(controller->bulkAddTag());
    EXPECT_TRUE(s().showingBulkTagPopover());
    EXPECT_EQ(s().bulkTagDraft(), "  \t ");
    EXPECT_EQ(m_sync.drains, 0);

    s().setBulkTagDraft("  ML  ");
    EXPECT_TRUE(controller->bulkAddTag());
    EXPECT_FALSE(s().showingBulkTagPopover());
    EXPECT_EQ(s().bulkTagDraft(), "");
    // The blanks around the draft are cut off before it becomes a tag.
    EXPECT_EQ(m_store->prompt(2)->tags(), QStringList{"ML"});
    EXPECT_FALSE(controller->bulkAddTag()) << "a second start finds the draft emptied";
    // One drain serves the whole action, not one for each of the three prompts, and the refused
    // second call adds none.
    EXPECT_EQ(m_sync.drains, 1);

    controller->bulkToggleArchived();
    EXPECT_TRUE(m_store->prompt(1)->archived());
    EXPECT_TRUE(s().bulkSelectedPrompts().isEmpty()) << "archived prompts left the all scope";
    // The selection keeps the ids although none of them is visible any longer, which lets the
    // archived scope below find them again.
    EXPECT_EQ(s().bulkSelection().size(), 3);
    EXPECT_TRUE(s().bulkMode());

    s().setSelectedScope(app::LibraryScope::archived);
    s().setSearchQuery("P1");
    // Two limits are at work: the scope shows the three archived prompts and the search leaves
    // only the first. The action takes the visible part of the selection, then empties all of it,
    // the hidden 2 and 3 included.
    controller->bulkMoveToTrash();
    EXPECT_TRUE(m_store->prompt(1)->deletedAt());
    EXPECT_FALSE(m_store->prompt(2)->deletedAt()) << "hidden by the search";
    EXPECT_TRUE(s().bulkSelection().isEmpty());
    EXPECT_TRUE(s().bulkMode());
    // One drain each for the tag, the archiving and the move to the trash.
    EXPECT_EQ(m_sync.drains, 3);
}

// "New prompts go to": a created prompt is queued for the chosen collection, and a window that has
// loaded that collection's members lists it at once.
TEST_F(LibraryWindowControllerTest, NewPromptsAreFiledInTheChosenLiveCollection) {
    // Stores a collection and saves at once. A deletion time marks it as deleted while its record
    // stays in the store.
    const auto collection = [&](qint64 id, bool deleted) {
        core::CachedCollection::Attributes a;
        a.id = id;
        a.name = QStringLiteral("C%1").arg(id);
        if (deleted)
            a.deletedAt = QStringLiteral("2026-03-02T00:00:00Z");
        m_store->insert(std::make_shared<core::CachedCollection>(std::move(a)));
        m_store->save();
    };
    collection(4, false);
    collection(5, true);
    collection(-2, false); // made here, not yet on the service
    app::NewPromptFiling filing(settings, m_writes);
    // Four choices file nothing: none at all, a deleted collection, one with a negative id and one
    // that the store does not have. The last row is the only one that files, and its choice of 4
    // stays in the settings for the window below.
    const struct {
        std::optional<qint64> chosen;
        std::optional<qint64> filed;
    } cases[] = {
        {std::nullopt, std::nullopt}, {5, std::nullopt}, {-2, std::nullopt}, {9, std::nullopt}, {4, 4}};
    for (const auto& c : cases) {
        settings.setDefaultCollectionID(c.chosen);
        EXPECT_EQ(filing.file(7), c.filed) << c.chosen.value_or(0);
    }
    const QList<core::WriteOpPtr> ops = m_store->allWriteOps();
    // Five calls leave one operation, so a choice that cannot be used queues nothing rather than
    // something that would fail later.
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0]->kind(), core::WriteOpKind::collectionAddPrompt);
    EXPECT_EQ(ops[0]->targetId(), 4);
    EXPECT_EQ(ops[0]->payload(), (QJsonObject{{"promptId", 7}}));

    // The fixture's services come without filing, so this window gets a set of its own with the
    // pointer filled in. The filing object is declared earlier and so outlives the window.
    auto withFiling = services();
    withFiling.filing = &filing;
    LibraryWindowController window(withFiling);
    // The window counts collection 4 as loaded from here on, with prompt 1 as its only member.
    // Filing prompt 8 then appends to that list without a fetch.
    window.state().setCollectionMembers(4, {1});
    filing.file(8);
    EXPECT_EQ(window.state().promptIDsForCollection().value(4), (QList<qint64>{1, 8}));
}

TEST_F(LibraryWindowControllerTest, EmptyStateCallbacksDriveTheWindow) {
    m_sync.setState(false, QString("no network"));
    // The empty state is a copy whose callbacks act on the window, so it has to be asked for again
    // after each change of the sync state or the search.
    app::LibraryEmptyState e = controller->emptyState();
    ASSERT_EQ(e.kind, app::LibraryEmptyState::Kind::syncError);
    e.onRetry();
    EXPECT_EQ(m_sync.pulls, 1);
    e.onCopyDiagnostics();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "no network");

    // An empty error text counts as no error, so the choice moves on to the first-run panel.
    m_sync.setState(false, QString());
    e = controller->emptyState();
    ASSERT_EQ(e.kind, app::LibraryEmptyState::Kind::firstRunSignedIn);
    e.onCreate();
    EXPECT_TRUE(s().creatingNewPrompt());
    e.onTemplates();
    EXPECT_TRUE(s().isShowing(app::LibrarySheet::templatesForCreate));

    s().setSearchQuery("zzz");
    e = controller->emptyState();
    ASSERT_EQ(e.kind, app::LibraryEmptyState::Kind::noFilterResults);
    e.onReset();
    EXPECT_EQ(s().searchQuery(), "");
}

TEST_F(LibraryWindowControllerTest, DropImportsLocalFilesOnly) {
    QList<QUrl> imported;
    controller->importFiles = [&](const QList<QUrl>& urls) { imported.append(urls); };
    // The return value is the number of files passed on: one of the two URLs is local.
    EXPECT_EQ(
        controller->importDropped({QUrl("https://example.com/x.json"), QUrl::fromLocalFile("/tmp/y.json")}),
        1);
    EXPECT_EQ(imported, QList<QUrl>{QUrl::fromLocalFile("/tmp/y.json")});
}

TEST_F(LibraryWindowControllerTest, NotificationsDriveTheWindow) {
    core::NotificationCenter& center = core::NotificationCenter::instance();
    // The names are plain strings matched at run time. A misspelt one would still compile and
    // simply do nothing.
    center.post("CadrelShowKeyboardShortcuts");
    center.post("CadrelQuickPanelRequestNewPrompt");
    center.post("CadrelQuickPanelRequestNewFromAI");
    // All three requests hold together: a sheet asked for later does not take the place of an
    // earlier one.
    EXPECT_TRUE(s().isShowing(app::LibrarySheet::shortcutsHelp));
    EXPECT_TRUE(s().creatingNewPrompt());
    EXPECT_TRUE(s().isShowing(app::LibrarySheet::createWithAI));

    // Run in Playground: the Playground hears of the prompt first, then the section switches.
    const auto p = addPrompt(4);
    s().setSelectedCollectionID(2);
    QStringList order;
    QVariant object;
    // The notification center is shared by the whole process and outlives the test. Naming the
    // controller as context ends the connection along with it.
    QObject::connect(&center, &core::NotificationCenter::posted, controller.get(),
                     [&](const QString& name, const QVariantMap& info) {
                         order << name;
                         if (name == "CadrelLoadPromptIntoPlayground")
                             object = info.value("object");
                     });
    controller->runInPlayground(p);
    // If the section switched first, the Playground would open before it knew which prompt to
    // load.
    EXPECT_EQ(order, (QStringList{"CadrelLoadPromptIntoPlayground", "CadrelOpenPlaygroundPane"}));
    EXPECT_EQ(object.toLongLong(), 4);
    EXPECT_EQ(s().section(), app::LibrarySection::playground);
    // Going to the Playground also drops the collection that was selected above.
    EXPECT_FALSE(s().selectedCollectionID());
}

TEST_F(LibraryWindowControllerTest, SignOutGoesThroughTheBackend) {
    QCoro::waitFor(controller->signOut());
    EXPECT_EQ(backend.signOuts, 1);
}

} // namespace
} // namespace cadrel::test
