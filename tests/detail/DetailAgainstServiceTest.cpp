// The detail view against the fake service over HTTP: inline edits, conflicts, copy, the More
// menu, suggestions, templates and image insertion.
#include "app/ai/SuggestImprovementsErrorBanner.h"
#include "app/common/AppNotifications.h"
#include "app/detail/ConflictBanner.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeader.h"
#include "app/detail/DetailTagsSection.h"
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptTextPanel.h"
#include "app/output-editing/ImageUploader.h"
#include "app/playground/SaveRunAsPrompt.h"
#include "app/versions/VersionStoreWrites.h"
#include "core/ai/AIServiceRequest.h"
#include "core/ai/EnrichResponse.h"
#include "core/api/TransportError.h"
#include "core/models/Prompt.h"
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/OpenRouterStream.h"
#include "core/store/WriteOp.h"
#include "core/transfer/PromptSharing.h"
#include "tests/detail/DetailFixture.h"
#include "tests/support/AnswerLosingProxy.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeOpenRouter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/StoreRoom.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace cadrel::test {
namespace {

// Drives the real detail view, store and sync coordinator against a fake service, then compares
// three records: what the service holds (`service`), what the cache holds (`store->prompt`) and
// what went over the wire (`received`, `updates`). A test first calls `show`, acts on the view,
// and waits with `waitIdle`, because commits return while their save is still running. Requests
// pile up in the fake, so a test that counts them calls `fake.clearRequests()` before the step it
// measures. Answers, failures, delays and drops are queued on the fake ahead of the request they
// are meant for.
class DetailAgainstServiceTest : public DetailFixture {
protected:
    // The stamp the service holds for the prompt's content right now.
    QByteArray serviceStamp(qint64 id) { return service(id).value("content_updated_at").toString().toUtf8(); }
    // Holds PUTs to the prompt's own path only. Pinning, archiving, copying and suggestions go out
    // as POSTs to paths below it, so an empty list here does not mean that nothing was sent.
    QList<FakeRequest> updates(qint64 id) { return received("PUT", promptPath(id)); }
    // The service changes the prompt behind the cache's back.
    void changeOnService(qint64 id, const QString& title) {
        // The cache is left as it was, still with the stamp from before this change. A failed
        // ASSERT in a helper returns from the helper alone, so the calling test would carry on.
        ASSERT_TRUE(fake.updatePrompt(account.userId, id, {{"title", title}}));
    }
    // Takes the same three steps as a user: open the field, type, save. It returns with the save
    // still under way, which lets a caller look at the view or switch prompts before the answer
    // arrives; the others call `waitIdle` before checking a result.
    void editTitle(const QString& title) {
        view->beginTitleEdit();
        view->header()->setTitleDraft(title);
        view->commitTitle();
    }
};

// Each block edits one field and checks the same chain: one PUT, carrying the stamp the cache held
// before the edit, the new value on the service, and the editor closed. The blocks build on each
// other, so alpha's title, tags and body are no longer the fixture's by the end.
TEST_F(DetailAgainstServiceTest, InlineEditsReachTheServiceOnceWithTheContentStamp) {
    show(alpha);
    // Title.
    QByteArray stamp = store->prompt(alpha)->contentUpdatedAt().value_or(QString()).toUtf8();
    // `value_or` turns a missing stamp into an empty string, and an empty expected value would
    // make the header comparison below worthless.
    ASSERT_FALSE(stamp.isEmpty());
    // The blanks and the tab around the draft are there to be trimmed: the service must end up
    // with "Alpha, renamed" alone.
    editTitle("  Alpha, renamed \t");
    EXPECT_TRUE(view->header()->isEditingTitle()) << "the field stays open until the save returns";
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(view->header()->isEditingTitle());
    EXPECT_EQ(service(alpha).value("title").toString(), "Alpha, renamed");
    ASSERT_EQ(updates(alpha).size(), 1);
    EXPECT_EQ(updates(alpha)[0].header("If-Unmodified-Since"), stamp);
    // A title edit sends a record of eleven keys, not just the title. A field added to or dropped
    // from the update payload changes this number.
    EXPECT_EQ(updates(alpha)[0].json().toObject().size(), 11);
    EXPECT_TRUE(view->findChild<QLabel*>("savedBadge")->isVisibleTo(view.get()) ||
                !view->findChildren<QLabel*>("savedBadge").isEmpty());
    EXPECT_EQ(store->prompt(alpha)->syncState(), core::SyncState::synced);

    // Tags: the working list, with a typed tag added on Save.
    fake.clearRequests();
    // The stamp is read afresh before every edit, since the save just accepted can have given the
    // prompt a new one. Comparing with the first stamp would test the wrong precondition.
    stamp = store->prompt(alpha)->contentUpdatedAt().value_or(QString()).toUtf8();
    view->beginTagsEdit();
    view->tagsSection()->input()->setText("  Deep Work ");
    // Return moves the typed text into the draft, trimmed and in lower case: "  Deep Work " joins
    // the existing "work" as "deep work". Nothing is sent at this point.
    QTest::keyClick(view->tagsSection()->input(), Qt::Key_Return);
    EXPECT_EQ(view->tagsSection()->draft().tags(), QStringList({"work", "deep work"}));
    // This tag is left in the input without Return. `commitTags` has to pick it up and normalise
    // it like the others, so "NEW" arrives as "new" after the two tags already in the draft.
    view->tagsSection()->input()->setText("NEW");
    view->commitTags();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(view->tagsSection()->isEditing());
    EXPECT_EQ(service(alpha).value("tags").toArray(), QJsonArray({"work", "deep work", "new"}));
    ASSERT_EQ(updates(alpha).size(), 1);
    EXPECT_EQ(updates(alpha)[0].header("If-Unmodified-Since"), stamp);

    // Body.
    fake.clearRequests();
    stamp = store->prompt(alpha)->contentUpdatedAt().value_or(QString()).toUtf8();
    view->beginInlineBodyEdit();
    view->textPanel()->inlineEditor()->setPlainText("New body {{x}}");
    view->commitInlineBody();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(view->textPanel()->isEditingInline());
    EXPECT_EQ(service(alpha).value("prompt").toString(), "New body {{x}}");
    ASSERT_EQ(updates(alpha).size(), 1);
    EXPECT_EQ(updates(alpha)[0].header("If-Unmodified-Since"), stamp);
    EXPECT_EQ(view->textPanel()->body()->text(), "New body {{x}}");

    // Unchanged commits close without a request.
    fake.clearRequests();
    view->beginTitleEdit();
    // A title of blanks alone counts as no change: the field closes and the old title stays,
    // instead of the prompt losing its name. The body and the description are committed just as
    // they were opened.
    view->header()->setTitleDraft("   ");
    view->commitTitle();
    view->beginInlineBodyEdit();
    view->commitInlineBody();
    view->beginDescriptionEdit();
    view->commitDescription();
    EXPECT_FALSE(view->isInlineEditorOpen());
    // There is no request to wait for, so the test allows 100 ms in which a wrongly sent one would
    // arrive. Checking at once could pass before it got here.
    QTest::qWait(100);
    EXPECT_TRUE(updates(alpha).isEmpty());
    EXPECT_TRUE(store->allWriteOps().isEmpty());
}

// A body the disk has no room for stays in the open editor with the reason in words; once there
// is room the same edit is saved and sent.
TEST_F(DetailAgainstServiceTest, AFullDiskKeepsTheEditOpenAndSaysSo) {
    show(alpha);
    const QString before = store->prompt(alpha)->promptText();
    ASSERT_TRUE(leaveNoRoom(dir.filePath("Cadrel.store")));
    // The sentence is 41 characters long, so the body has 205,000. A short text might still fit
    // into pages the store file already has, and the save would then succeed despite the full
    // disk.
    const QString body = QString("A long body that needs pages of its own. ").repeated(5000);
    view->beginInlineBodyEdit();
    view->textPanel()->inlineEditor()->setPlainText(body);
    view->commitInlineBody();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(view->textPanel()->isEditingInline());
    EXPECT_EQ(view->textPanel()->inlineEditor()->toPlainText(), body);
    EXPECT_FALSE(view->errorLabel()->isHidden());
    EXPECT_EQ(view->errorLabel()->text(), "Couldn't save: the disk is full");
    // The failed save must not leave the new text in the cached object either. Otherwise the view
    // and later saves would work from a body that was never stored.
    EXPECT_EQ(store->prompt(alpha)->promptText(), before);
    EXPECT_TRUE(updates(alpha).isEmpty());

    ASSERT_TRUE(giveRoomBack(dir.filePath("Cadrel.store")));
    // The text is not entered again: the second commit takes it from the editor that stayed open,
    // which is why the failure must neither close nor clear it.
    view->commitInlineBody();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(view->textPanel()->isEditingInline());
    EXPECT_TRUE(view->errorLabel()->isHidden());
    EXPECT_EQ(service(alpha).value("prompt").toString(), body);
}

// A body the store can no longer read back (its row gone from under the open store) reads as the
// empty text: an image inserted then would replace the body with the link alone. It is refused in
// words, as the other edits are: nothing uploaded, written or sent, and the body is intact once
// it can be read again.
TEST_F(DetailAgainstServiceTest, AnImageIsNotInsertedIntoABodyThatCannotBeRead) {
    const QString body = service(alpha).value("prompt").toString();
    // Shifts the row's `rowid` through a second connection, behind the store's back, and can shift
    // it back: a row at 3 goes to 1003 and returns to 3. It finds the row by `id`, which works for
    // the second call only while `id` is a column of its own and not an alias of `rowid`.
    const auto moveRow = [&](int by) {
        {
            // The connection lives in an inner block so that it and its query are destroyed before
            // `removeDatabase` runs. Qt warns and leaves queries unusable when a connection is
            // removed while still in use.
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(dir.filePath("Cadrel.store"));
            ASSERT_TRUE(other.open());
            QSqlQuery moved(other);
            ASSERT_TRUE(moved.exec(QStringLiteral("UPDATE CachedPrompt SET rowid = rowid + %1 WHERE id = %2")
                                       .arg(by)
                                       .arg(alpha)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    };
    // The row is moved before the view opens the prompt, and the assertion after it confirms that
    // the body really cannot be read. Without that check the test could end up inserting into an
    // ordinary prompt.
    moveRow(1000);
    show(alpha);
    ASSERT_FALSE(store->prompt(alpha)->promptTextReadable());
    QFile image(dir.filePath("shot.png"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray::fromHex("89504E470D0A1A0A") + "fake");
    image.close();
    fake.clearRequests();
    view->insertImage(image.fileName());
    ASSERT_TRUE(waitIdle());

    EXPECT_FALSE(view->errorLabel()->isHidden());
    // Only part of the sentence is compared, so the rest of the wording may change; the full text
    // is printed when the check fails.
    EXPECT_TRUE(view->errorLabel()->text().contains("could not be read"))
        << view->errorLabel()->text().toStdString();
    EXPECT_FALSE(view->isUploadingImage());
    EXPECT_TRUE(received("POST", "/api/upload").isEmpty());
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_EQ(service(alpha).value("prompt").toString(), body);
    // With the row back in place the same cached prompt must read its body again, so neither the
    // failed read nor the refused insert may have put an empty text in its place.
    moveRow(-1000);
    EXPECT_EQ(store->prompt(alpha)->promptText(), body);
}

// Follows a blank draft through all three places: no value in the cache, an empty one on the
// service, and the placeholder in the header.
TEST_F(DetailAgainstServiceTest, DescriptionEmptiedIsRemoved) {
    ASSERT_TRUE(fake.updatePrompt(account.userId, alpha, {{"description", "Old words"}}));
    // The description was set on the service only. The pull brings it into the cache before
    // `show`, so the editor opens with "Old words" and the blank draft is a real change.
    QCoro::waitFor(sync->pullDeltas());
    show(alpha);
    view->beginDescriptionEdit();
    EXPECT_EQ(view->header()->descriptionDraft(), "Old words");
    view->header()->setDescriptionDraft("  ");
    view->commitDescription();
    // Checked before `waitIdle` on purpose: the commit writes to the cache at once and the request
    // follows. The two blanks become no description at all, not a string of blanks.
    EXPECT_EQ(store->prompt(alpha)->promptDescription(), std::nullopt);
    ASSERT_TRUE(waitIdle());
    // `toString` gives an empty string for a missing or null value too, so this accepts whichever
    // form the service uses for a removed description.
    EXPECT_EQ(service(alpha).value("description").toString(), "");
    EXPECT_EQ(view->header()->descriptionLabel()->text(), QString::fromUtf8("Add a description\u2026"));
    EXPECT_TRUE(view->header()->descriptionLabel()->font().italic());
}

// The refusal comes from the stamp: the service's title changes while the cache keeps the older
// stamp, so the PUT for "Mine" names a version the service no longer holds. Until the user
// chooses, the service keeps "Changed elsewhere".
TEST_F(DetailAgainstServiceTest, ConflictShowsTheBannerAndKeepMineSendsTheUsersVersion) {
    show(alpha);
    changeOnService(alpha, "Changed elsewhere");
    editTitle("Mine");
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(view->currentConflict());
    EXPECT_FALSE(view->conflictBanner()->isHidden());
    EXPECT_EQ(view->conflictBanner()->message(), "This prompt was changed on another device");
    EXPECT_EQ(service(alpha).value("title").toString(), "Changed elsewhere");
    // Remembers the stamp of the version the conflict met. The overwrite must name exactly this
    // one, so that a still newer change would be refused again instead of being replaced unseen.
    const QByteArray met = service(alpha).value("content_updated_at").toString().toUtf8();
    ASSERT_FALSE(met.isEmpty());

    // A pull meanwhile may bring the service's version into the cache; "Keep mine" still sends
    // the version the user made, in place of the one the conflict met.
    QCoro::waitFor(sync->pullDeltas());
    // Drops the refused PUT from the record, so the single update counted below is the overwrite
    // itself.
    fake.clearRequests();
    view->keepMine();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(view->conflictBanner()->isHidden());
    ASSERT_EQ(updates(alpha).size(), 1);
    EXPECT_EQ(updates(alpha)[0].header("If-Unmodified-Since"), met);
    EXPECT_EQ(updates(alpha)[0].json().toObject().value("title").toString(), "Mine");
    EXPECT_EQ(service(alpha).value("title").toString(), "Mine");
    EXPECT_FALSE(sync->conflict({core::SyncKind::prompt, alpha}));
}

// An inline editor open while a pull brings another device's change: a change to another field lets
// the edit through; a change to the edited field is not replaced unseen: the service refuses the
// edit as a conflict, keeps the other device's value, and the banner shows.
TEST_F(DetailAgainstServiceTest, AnInlineEditIsAConflictOnlyWhereAPullChangedItsFieldUnderIt) {
    show(alpha);
    view->beginTitleEdit();
    // Sets the fake's clock ahead so that the other device's change is stamped later than what the
    // cache holds. The tags part goes on to 120'000 so that its change is later again.
    fake.setClockOffset(60'000);
    ASSERT_TRUE(fake.updatePrompt(account.userId, alpha, {{"description", "Described on the web"}}));
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_EQ(store->prompt(alpha)->promptDescription(), "Described on the web");
    // The title editor was opened before the pull, and the pull changed only the description. The
    // save therefore goes through, and the description must survive it even though the update
    // carries the whole record.
    view->header()->setTitleDraft("Alpha, mine");
    view->commitTitle();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service(alpha).value("title").toString(), "Alpha, mine");
    EXPECT_EQ(service(alpha).value("description").toString(), "Described on the web");
    EXPECT_TRUE(view->conflictBanner()->isHidden());

    view->beginTagsEdit();
    fake.setClockOffset(120'000);
    ASSERT_TRUE(fake.updatePrompt(account.userId, alpha, {{"tags", QJsonArray{"work", "from the web"}}}));
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_EQ(store->prompt(alpha)->tags(), QStringList({"work", "from the web"}));
    // The tags editor was opened while the list was "work" alone, and saving replaces the whole
    // list. Sending "work" and "mine" would silently drop "from the web", so this has to become a
    // conflict.
    view->tagsSection()->input()->setText("mine");
    view->commitTags();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service(alpha).value("tags").toArray(), QJsonArray({"work", "from the web"}));
    EXPECT_FALSE(view->conflictBanner()->isHidden());
}

// A suggestion applied to the body is saved on the prompt as it was when applied: a body editor
// opened and left before a pull changed the body leaves nothing that makes the save a conflict.
TEST_F(DetailAgainstServiceTest, AnAppliedSuggestionIsSentOnThePromptAsItWasWhenApplied) {
    show(alpha);
    // Opening and cancelling the editor gives the view a chance to remember the old body as the
    // starting point of an edit. `applySuggestion` has to start from the body cached when it is
    // called, "Body from the web", or the save would look like an edit of an outdated text.
    view->beginInlineBodyEdit();
    view->cancelInlineBodyEdit();
    fake.setClockOffset(60'000);
    ASSERT_TRUE(fake.updatePrompt(account.userId, alpha, {{"prompt", "Body from the web"}}));
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_EQ(store->prompt(alpha)->promptText(), "Body from the web");
    view->applySuggestion("Better body");
    view->commitInlineBody();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service(alpha).value("prompt").toString(), "Better body");
    EXPECT_TRUE(view->conflictBanner()->isHidden());
}

// The same prompt in two windows: an inline edit the second window saved, once the service took it
// and a pull brought it back, is the user's own, so the first window's open editor of that field
// saves after it, in the order made, without a conflict, also where another device changed another
// field before or after. Another device's change of the field itself after the user's own shows the
// banner, and the service keeps that change.
TEST_F(DetailAgainstServiceTest, TheUsersOwnEditsFromAnotherWindowNeverMakeAnOpenInlineEditAConflict) {
    using View = app::PromptDetailView;
    // Each row gives the field under test, a second field for changes that must not matter, and
    // the steps to open and save the editor. The steps take the view as a parameter, so the same
    // row drives either window.
    const struct {
        const char* key;
        const char* otherKey;
        std::function<void(View&)> begin;
        std::function<void(View&, const QString&)> commit;
    } fields[] = {
        {"title", "description", [](View& v) { v.beginTitleEdit(); },
         [](View& v, const QString& text) {
             v.header()->setTitleDraft(text);
             v.commitTitle();
         }},
        {"description", "title", [](View& v) { v.beginDescriptionEdit(); },
         [](View& v, const QString& text) {
             v.header()->setDescriptionDraft(text);
             v.commitDescription();
         }},
        {"prompt", "title", [](View& v) { v.beginInlineBodyEdit(); },
         [](View& v, const QString& text) {
             v.textPanel()->inlineEditor()->setPlainText(text);
             v.commitInlineBody();
         }},
    };
    enum class Step { own, elsewhereInField, elsewhereInOther };
    // A case lists what happens while the first window's editor stays open, and whether its save
    // must then end as a conflict. Only the last one does, where another device changes the same
    // field after the user's own edit.
    const struct {
        const char* name;
        QList<Step> steps;
        bool conflict;
    } cases[] = {
        {"own edit", {Step::own}, false},
        {"own edit, then another device's of another field", {Step::own, Step::elsewhereInOther}, false},
        {"another device's edit of another field, then own", {Step::elsewhereInOther, Step::own}, false},
        {"own edit, then another device's of the field", {Step::own, Step::elsewhereInField}, true},
    };
    // True once the drain has ended and any operation still queued is a conflict. Waiting for an
    // empty queue would time out in the conflict case, because a refused operation stays stored;
    // `all_of` is true for an empty list, which covers the other cases.
    const auto settled = [&] {
        const QList<core::WriteOpPtr> ops = store->allWriteOps();
        return !sync->isDraining() && std::all_of(ops.cbegin(), ops.cend(), [](const core::WriteOpPtr& op) {
            return op->status() == core::WriteOpStatus::conflict;
        });
    };
    for (const auto& field : fields) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(field.key) + ": " + c.name);
            // Each combination gets its own prompt, twelve in all for three fields and four cases,
            // so no stamp, conflict or queued operation of one round can affect the next.
            const qint64 id = fake.addPrompt(
                account.userId,
                {{"title", "Gamma"}, {"description", "About gamma"}, {"prompt", "Gamma body"}});
            QCoro::waitFor(sync->pullDeltas());
            ASSERT_TRUE(store->prompt(id));
            fake.clearRequests();
            show(id);
            // The first window's editor opens before any step, so its edit starts from the
            // original value, such as "Gamma" for the title, whatever the steps then bring into
            // the cache.
            field.begin(*view);
            // `sent` collects the values saved by the user's two windows in order, `elsewhere` the
            // last value written by the other device. Both are compared with the service's side at
            // the end.
            QStringList sent;
            QString elsewhere;
            for (int i = 0; i < c.steps.size(); ++i) {
                if (c.steps[i] == Step::own) {
                    // The second window shares the store and the services with the first and lasts
                    // for this step only. It is therefore waited for until it has no running work,
                    // before the block ends and destroys it.
                    View second(services(), store->prompt(id));
                    second.show();
                    field.begin(second);
                    sent << QStringLiteral("Second window %1").arg(i);
                    field.commit(second, sent.last());
                    ASSERT_TRUE(waitUntil([&] { return second.runningWork() == 0 && settled(); }));
                } else {
                    elsewhere = QStringLiteral("Elsewhere %1").arg(i);
                    // The step's position is part of its value. In the conflict case the field
                    // goes from "Gamma" to "Second window 0", then to "Elsewhere 1", so a failed
                    // comparison shows which write came out on top.
                    const char* key = c.steps[i] == Step::elsewhereInField ? field.key : field.otherKey;
                    ASSERT_TRUE(fake.updatePrompt(account.userId, id, {{key, elsewhere}}));
                }
                // Pulling after each step brings that change, the user's own included, into the
                // cache under the open editor. That is the situation in which an own edit could be
                // mistaken for someone else's.
                QCoro::waitFor(sync->pullDeltas());
            }
            sent << QStringLiteral("First window");
            field.commit(*view, sent.last());
            ASSERT_TRUE(waitUntil([&] { return idle() && settled(); }));

            EXPECT_EQ(!view->conflictBanner()->isHidden(), c.conflict);
            EXPECT_EQ(sync->conflict({core::SyncKind::prompt, id}).has_value(), c.conflict);
            QStringList valuesReceived;
            // Reads the field from each PUT, accepted or refused. In the conflict case that is
            // still "Second window 0" and then "First window": the second is sent and refused, not
            // held back.
            for (const FakeRequest& put : updates(id))
                valuesReceived << put.json().toObject().value(field.key).toString();
            EXPECT_EQ(valuesReceived, sent) << "each edit reaches the service once, in the order made";
            if (c.conflict) {
                EXPECT_EQ(service(id).value(field.key).toString(), elsewhere);
            } else {
                EXPECT_EQ(service(id).value(field.key).toString(), "First window");
                if (!elsewhere.isEmpty()) {
                    EXPECT_EQ(service(id).value(field.otherKey).toString(), elsewhere);
                }
            }
            view.reset();
        }
    }
}

// The service refuses an edit for what it carries: the user is told why, in the banner and the sync
// status, and their text stays, whatever brings the service's copy in (a pull, the version
// history's and the share sheet's read-backs, a restart), until they choose; "Use server" then
// takes the service's version and sends nothing.
TEST_F(DetailAgainstServiceTest, ARefusedEditKeepsTheUsersTextUntilTheyChoose) {
    show(alpha);
    // The failure is queued for the next request, which is the title's PUT. Unlike a stale stamp,
    // the reason is in the answer, and its words have to reach both the banner and `lastError`.
    fake.failNext(1, 400, R"({"error":"Title is too long"})");
    editTitle("Mine, refused");
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(view->conflictBanner()->isHidden());
    EXPECT_EQ(view->conflictBanner()->heading(), "The service refused this change.");
    EXPECT_EQ(view->conflictBanner()->message(), "Title is too long");
    EXPECT_TRUE(sync->lastError().contains("Title is too long")) << sync->lastError().toStdString();

    // Changes a field other than the refused one, so that the service's copy is newer and the pull
    // has something to bring in. That arrival is what could overwrite the user's title.
    ASSERT_TRUE(fake.updatePrompt(account.userId, alpha, {{"description", "Described on the web"}}));
    // One copy of the service's version, still with the original title, serves both read-backs
    // below. Each of them would put that title into the cache if the waiting refusal did not
    // protect it.
    const core::Prompt copy = *core::Prompt::fromJson(service(alpha));
    QCoro::waitFor(sync->pullDeltas());
    EXPECT_EQ(store->prompt(alpha)->title(), "Mine, refused") << "pull";
    EXPECT_TRUE(app::VersionStoreWrites(writes->backgroundWriter(), *store).refreshAfterLoad(copy));
    EXPECT_EQ(store->prompt(alpha)->title(), "Mine, refused") << "version history";
    core::PromptSharing::applyRefetched(*store, copy, writes->backgroundWriter());
    store->save();
    EXPECT_EQ(store->prompt(alpha)->title(), "Mine, refused") << "share sheet";
    {
        // A second coordinator over the same store stands for the next start of the app. It shares
        // no memory with `sync`, so the refusal, its flag and its message can come only from what
        // was stored.
        const core::SyncCoordinator restarted(api.get(), store.get());
        const auto kept = restarted.conflict({core::SyncKind::prompt, alpha});
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->refused);
        EXPECT_EQ(kept->message, "Title is too long");
    }

    fake.clearRequests();
    view->useServer();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(view->conflictBanner()->isHidden());
    // The refused title never reached the service, so the copy taken earlier still has the title
    // to expect. The description is checked as well, because `useServer` takes the whole version
    // and not just the disputed field.
    EXPECT_EQ(store->prompt(alpha)->title(), copy.title);
    EXPECT_EQ(store->prompt(alpha)->promptDescription(), "Described on the web");
    EXPECT_EQ(store->prompt(alpha)->syncState(), core::SyncState::synced);
    EXPECT_TRUE(updates(alpha).isEmpty());
    EXPECT_TRUE(store->allWriteOps().isEmpty());
}

// A favourite the service refuses for what it carries (it goes out with the whole record) is a
// refused change as an edit is: said in the banner and the sync status, still said after a later
// sync sends something else, until the user chooses; "Use server" shows what the service holds.
TEST_F(DetailAgainstServiceTest, ARefusedFavouriteWaitsOnTheUserAsARefusedEditDoes) {
    show(alpha);
    fake.failNext(1, 422, R"({"error":"Title is too long"})");
    // As the list's Favorite does.
    ASSERT_TRUE(writes->toggleFavorite(store->prompt(alpha)));
    // The toggle went through `writes` and not through the view, so the banner can appear only if
    // the view follows the coordinator's conflicts and not just the outcome of its own saves.
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(view->conflictBanner()->isHidden());
    EXPECT_EQ(view->conflictBanner()->heading(), "The service refused this change.");
    EXPECT_EQ(view->conflictBanner()->message(), "Title is too long");
    EXPECT_TRUE(sync->lastError().contains("Title is too long")) << sync->lastError().toStdString();

    // Another prompt's change goes out: the refusal is still waiting on the user.
    ASSERT_TRUE(writes->toggleFavorite(store->prompt(beta)));
    ASSERT_TRUE(waitIdle());
    // Waits until the service itself holds beta's favourite. Only then has a later send succeeded,
    // which is the moment when alpha's refusal might wrongly be cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(beta).value("favorite").toBool(); }, kDetailWaitMs));
    const auto refused = sync->conflict({core::SyncKind::prompt, alpha});
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->refused);
    EXPECT_FALSE(view->conflictBanner()->isHidden());

    fake.clearRequests();
    view->useServer();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(view->conflictBanner()->isHidden());
    // The star was set in the cache when it was toggled, so taking the service's version has to
    // undo it there and in the button, whose tooltip again offers to add.
    EXPECT_FALSE(store->prompt(alpha)->favorite());
    EXPECT_EQ(store->prompt(alpha)->syncState(), core::SyncState::synced);
    EXPECT_EQ(view->actionBar()->favoriteButton()->toolTip(), "Add to favorites");
    EXPECT_TRUE(updates(alpha).isEmpty());
    EXPECT_TRUE(store->allWriteOps().isEmpty());
}

// `keepMine` can build its overwrite from the rejected operation or from the cached prompt. The
// test spoils both, so that no overwrite can be made and the user's choice has to be kept open.
TEST_F(DetailAgainstServiceTest, KeepMineKeepsTheConflictWhenNothingCouldBeQueued) {
    show(alpha);
    changeOnService(alpha, "Changed elsewhere");
    editTitle("Mine");
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(view->currentConflict());
    // The rejected operation carries nothing and the cached output is unreadable: nothing to send.
    for (const core::WriteOpPtr& op : store->allWriteOps())
        op->setPayloadJSON(QStringLiteral("{}"));
    // Text that does not parse as JSON keeps the cached prompt from being turned into a payload.
    // Together with the emptied operations this leaves nothing to fall back on.
    store->prompt(alpha)->setOutputJSON(QString("{broken"));
    store->save();
    fake.clearRequests();
    view->keepMine();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(view->currentConflict()) << "the conflict is cleared only once the overwrite is stored";
    EXPECT_TRUE(updates(alpha).isEmpty());
    // The user pressed a button that had no effect, so the view must say so. Staying silent would
    // look as if the overwrite had been sent.
    EXPECT_FALSE(view->errorLabel()->isHidden());
}

// Runs the choice twice, first with the connection dropped and then with it working, to show that
// a failed attempt costs nothing and can simply be repeated.
TEST_F(DetailAgainstServiceTest, UseServerTakesTheServicesVersion) {
    show(alpha);
    changeOnService(alpha, "Changed elsewhere");
    editTitle("Mine");
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(view->currentConflict());

    // Offline: nothing changes and the banner stays.
    fake.dropNext(2);
    // The service's version has to be fetched before anything local is given up. When the fetch
    // fails, the title stays "Mine" and the conflict stays open.
    view->useServer();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(view->currentConflict());
    EXPECT_EQ(store->prompt(alpha)->title(), "Mine");

    fake.clearRequests();
    view->useServer();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(view->currentConflict());
    EXPECT_TRUE(view->conflictBanner()->isHidden());
    EXPECT_EQ(store->prompt(alpha)->title(), "Changed elsewhere");
    EXPECT_EQ(view->header()->titleLabel()->text(), "Changed elsewhere");
    EXPECT_EQ(store->prompt(alpha)->syncState(), core::SyncState::synced);
    EXPECT_TRUE(updates(alpha).isEmpty());
    // One GET of this prompt is enough to settle the conflict. No PUT goes with it, because the
    // user's version is discarded and not sent.
    EXPECT_EQ(received("GET", promptPath(alpha)).size(), 1);
}

// The coordinator reports conflicts for any prompt, while the view may show only those of the
// prompt it displays.
TEST_F(DetailAgainstServiceTest, ConflictOfAnotherPromptShowsNoBanner) {
    show(beta);
    changeOnService(alpha, "Changed elsewhere");
    core::PromptEdit edit;
    edit.title = "Mine";
    // Saves alpha without using the view, which shows beta. `waitFor` runs the save to its end, so
    // the conflict can be checked on the next line without another wait.
    QCoro::waitFor(session->save(store->prompt(alpha), edit));
    ASSERT_TRUE(sync->conflict({core::SyncKind::prompt, alpha}));
    EXPECT_TRUE(view->conflictBanner()->isHidden());
}

TEST_F(DetailAgainstServiceTest, CopyPostsOnceAndFillsTheClipboard) {
    show(alpha);
    // Empties the clipboard first, so that text left by an earlier test cannot satisfy the check.
    QApplication::clipboard()->clear();
    view->actionBar()->copyButton()->click();
    // Nothing is awaited between the click and these checks: the clipboard and the button text
    // must change at once, however long the request that counts the use takes.
    EXPECT_EQ(QApplication::clipboard()->text(), "Summarise {{topic}} for {{reader}}");
    EXPECT_EQ(view->actionBar()->copyButton()->text(), "Copied");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("POST", promptPath(alpha) + "/copy").size() == 1; },
                                kDetailWaitMs));
    EXPECT_TRUE(store->prompt(alpha)->lastUsedAt());
    // Recording a use is not an edit: the last-used time changes in the cache, but the prompt
    // stays synced and no operation is queued.
    EXPECT_EQ(store->prompt(alpha)->syncState(), core::SyncState::synced);
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    // "Copied" goes back to "Copy" by itself within the four seconds allowed. The POST is counted
    // again after that, so a second one sent in the meantime would be noticed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->actionBar()->copyButton()->text() == "Copy"; }, 4000));
    EXPECT_EQ(received("POST", promptPath(alpha) + "/copy").size(), 1);
}

TEST_F(DetailAgainstServiceTest, MoreMenuPinsArchivesAndMarksSensitive) {
    show(alpha);
    app::DetailActionBar* bar = view->actionBar();
    EXPECT_EQ(bar->menuAction("pin")->text(), "Pin to top");
    // The menu text changes in the same call, before the service has answered: the entry follows
    // the cached prompt and always offers the opposite of its present state.
    bar->menuAction("pin")->trigger();
    EXPECT_EQ(bar->menuAction("pin")->text(), "Unpin");
    bar->menuAction("archive")->trigger();
    EXPECT_EQ(bar->menuAction("archive")->text(), "Unarchive");
    EXPECT_EQ(store->prompt(alpha)->syncState(), core::SyncState::pendingUpdate);
    // The service's toggles move its content stamp: the edits below wait for them.
    ASSERT_TRUE(waitIdle());
    // Goes on only when the queue is empty. An edit made while the toggles were still going out
    // could carry a stamp they are about to make stale, and end as a conflict.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->allWriteOps().isEmpty(); }, kDetailWaitMs));
    bar->menuAction("sensitive")->trigger();
    EXPECT_EQ(bar->menuAction("sensitive")->text(), "Mark as Safe");
    bar->favoriteButton()->click();
    ASSERT_TRUE(waitIdle());
    // The lambda lists kind, status and last error of each operation left in the queue. It is
    // streamed into the assertion, so it runs only when the wait has failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->allWriteOps().isEmpty(); }, kDetailWaitMs)) << [&] {
        QString left;
        for (const core::WriteOpPtr& op : store->allWriteOps())
            left += op->kindRaw() + "/" + op->statusRaw() + "/" + op->lastError().value_or("") + "; ";
        return left.toStdString();
    }();
    const QJsonObject s = service(alpha);
    EXPECT_TRUE(s.value("pinned").toBool());
    EXPECT_TRUE(s.value("archived").toBool());
    EXPECT_TRUE(s.value("nsfw").toBool());
    EXPECT_TRUE(s.value("favorite").toBool());
    // Pin and archive each have a path of their own and toggle the service's state, so a repeated
    // request would undo the first. The count matters as much as the final value.
    EXPECT_EQ(received("POST", promptPath(alpha) + "/pin").size(), 1);
    EXPECT_EQ(received("POST", promptPath(alpha) + "/archive").size(), 1);
    EXPECT_EQ(bar->favoriteButton()->toolTip(), "Remove from favorites");

    // Sensitive: the body hides behind the overlay until revealed.
    EXPECT_FALSE(view->textPanel()->overlay()->isHidden());
    view->textPanel()->overlay()->click();
    EXPECT_TRUE(view->isRevealed());
    EXPECT_TRUE(view->textPanel()->overlay()->isHidden());
    // Switching prompts hides it again, keeping the tab.
    view->setTab(app::DetailTab::output);
    view->setPrompt(store->prompt(beta));
    EXPECT_FALSE(view->isRevealed());
    EXPECT_EQ(view->currentTab(), app::DetailTab::output);
    bar->menuAction("history")->trigger();
    EXPECT_EQ(view->currentTab(), app::DetailTab::versions);
}

// The requests are not cleared between presses, so indexes 0, 1 and 2 of the received list stand
// for the first, second and third press. That is how the query of each press is checked.
TEST_F(DetailAgainstServiceTest, SuggestionsFirstForcedAndFailures) {
    show(alpha);
    const QByteArray path = promptPath(alpha) + "/suggest";
    fake.answerNext(1, 200, R"({"issues":["vague"],"improved":"Better body","cached":true})");
    view->requestSuggestions();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(received("POST", path).size(), 1);
    EXPECT_TRUE(received("POST", path)[0].query.isEmpty());
    EXPECT_EQ(received("POST", path)[0].header("Authorization"), "Bearer " + account.token.toUtf8());
    ASSERT_TRUE(view->textPanel()->suggestionsPanel());
    EXPECT_EQ(view->textPanel()->suggestButton()->text(), "Re-suggest");

    // A second press while a result is shown forces a new review; the result hides at once.
    fake.answerNext(1, 429, R"({"error":"Too many requests this hour"})");
    // The result of the first press is still on show, which is what makes this press a forced one.
    // The old panel has to go before the answer comes, or it would stay beside the error that
    // follows.
    view->requestSuggestions();
    EXPECT_FALSE(view->textPanel()->suggestionsPanel());
    EXPECT_EQ(view->textPanel()->suggestButton()->text(), QString::fromUtf8("Thinking\u2026"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(received("POST", path)[1].query, "force=true");
    EXPECT_EQ(view->textPanel()->suggestError()->message(), "Too many requests this hour");

    // After an error alone, no force.
    fake.answerNext(1, 404, "");
    // The second press ended in an error and left no result to replace, so this one goes out
    // without the query. The empty 404 body offers no message, and the view's own wording is
    // shown.
    view->requestSuggestions();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(received("POST", path)[2].query.isEmpty());
    EXPECT_EQ(view->textPanel()->suggestError()->message(), "Failed to get suggestions");

    // The empty object is a valid result; applying opens the body editor with the text.
    fake.answerNext(1, 200, R"({"improved":"Better body"})");
    view->requestSuggestions();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(view->textPanel()->suggestError()->isHidden());
    view->applySuggestion("Better body");
    // Applying only fills the editor, so the user can still change or cancel the text. The save
    // happens through the usual body commit.
    EXPECT_TRUE(view->textPanel()->isEditingInline());
    EXPECT_EQ(view->textPanel()->inlineDraft(), "Better body");
    EXPECT_TRUE(store->allWriteOps().isEmpty()) << "nothing saved until Save";

    // Signed out: nothing is sent.
    fake.clearRequests();
    // Without a token the view answers by itself with "Session expired". The record was cleared
    // just before, so any request at all would show up.
    api->setToken(std::nullopt);
    view->requestSuggestions();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(received("POST", path).isEmpty());
    EXPECT_EQ(view->textPanel()->suggestError()->message(), "Session expired");
}

// The review lands under the body, below the fold of a window the body fills: it is brought into
// view as it arrives, a review as much as a failure.
TEST_F(DetailAgainstServiceTest, SuggestionsArriveInView) {
    // Both outcomes run through the same steps, because the review panel and the error banner are
    // different widgets and either could be left out of the scrolling.
    struct Case {
        const char* name;
        int status;
        QByteArray body;
    };
    const QList<Case> cases{
        {"review", 200, R"({"issues":["vague","long"],"improved":"Better body"})"},
        {"failure", 429, R"({"error":"Too many requests this hour"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(alpha);
        // A small window makes the body fill the visible part, so that the answer lands below it.
        view->resize(760, 520);
        // Searches direct children only, to get the area that scrolls the whole page and not one
        // nested deeper in the view.
        auto* scroll = view->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(scroll);
        QApplication::processEvents();
        // The page must start at the top. If it were already scrolled down, the answer could be
        // visible without the view having done anything.
        ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);
        fake.answerNext(1, c.status, c.body);
        view->textPanel()->suggestButton()->click();
        ASSERT_TRUE(waitIdle());
        // The cast gives both branches of the conditional the common type `QWidget*`, since the
        // two widgets have different classes.
        QWidget* answer = c.status == 200 ? static_cast<QWidget*>(view->textPanel()->suggestionsPanel())
                                          : view->textPanel()->suggestError();
        ASSERT_TRUE(answer);
        const auto topInView = [&] {
            // Takes the widget's top edge in viewport coordinates and asks for its first 24 pixels
            // to fit. In a viewport 400 high, a top at 376 passes and one at 377 does not; a
            // review taller than the window can still pass, since its lower end is not looked at.
            const int top = answer->mapTo(scroll->viewport(), QPoint(0, 0)).y();
            return answer->isVisible() && top >= 0 && top + 24 <= scroll->viewport()->height();
        };
        EXPECT_TRUE(QTest::qWaitFor(topInView, kDetailWaitMs))
            << answer->mapTo(scroll->viewport(), QPoint(0, 0)).y() << " in " << scroll->viewport()->height();
        // Where it stays once every layout has settled, not only where it passed by.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(topInView()) << answer->mapTo(scroll->viewport(), QPoint(0, 0)).y() << " in "
                                 << scroll->viewport()->height();
    }
}

// Covers work that was begun on one prompt and ends while another is shown: a review, whose result
// must be dropped, and a save, which must still be completed for the prompt it belongs to.
TEST_F(DetailAgainstServiceTest, LateAnswersForAnotherPromptAreDropped) {
    show(alpha);
    // The delay and the answer apply to the same next request. The 400 ms leave time to switch to
    // beta while alpha's review is still on its way.
    fake.delayNext(1, std::chrono::milliseconds(400));
    fake.answerNext(1, 200, R"({"improved":"For alpha"})");
    view->requestSuggestions();
    view->setPrompt(store->prompt(beta));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(view->textPanel()->suggestionsPanel()) << "alpha's review never shows on beta";
    EXPECT_EQ(view->textPanel()->suggestButton()->text(), "Suggest");

    // A save whose drain ends after the switch shows no badge on the other prompt.
    view->setPrompt(store->prompt(alpha));
    fake.delayNext(1, std::chrono::milliseconds(400));
    editTitle("Alpha again");
    // Alpha's save is still unanswered at the switch. It must finish with alpha's title and must
    // not write to beta, whose title is checked below.
    view->setPrompt(store->prompt(beta));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service(alpha).value("title").toString(), "Alpha again");
    EXPECT_EQ(store->prompt(beta)->title(), "Beta email");
    // Looks at every badge in the view, since `findChild` would return only one of them. Having no
    // badge at all is fine too.
    for (QLabel* badge : view->findChildren<QLabel*>("savedBadge"))
        EXPECT_TRUE(badge->isHidden());
}

TEST_F(DetailAgainstServiceTest, SaveAsTemplateAndImageInsertion) {
    show(alpha);
    QSignalSpy saved(view.get(), &app::PromptDetailView::templateSaved);
    view->saveAsTemplate();
    // Checked before the wait, while the request is under way. The menu entry is disabled for that
    // time, so a second press cannot create the template twice, and it has to be enabled again
    // afterwards.
    EXPECT_TRUE(view->isSavingAsTemplate());
    EXPECT_FALSE(view->actionBar()->menuAction("template")->isEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(view->actionBar()->menuAction("template")->isEnabled());
    const QList<FakeRequest> posts = received("POST", "/api/templates");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].json().toObject().value("promptText").toString(),
              "Summarise {{topic}} for {{reader}}");
    EXPECT_FALSE(posts[0].hasHeader("X-Client-Platform"));
    fake.answerNext(1, 500, "{}");
    view->saveAsTemplate();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(saved.count(), 1) << "a failure shows nothing";

    // A site-relative answer joins the base with one slash.
    QFile image(dir.filePath("shot.png"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray::fromHex("89504E470D0A1A0A") + "fake");
    image.close();
    fake.answerNext(1, 200, R"({"url":"/uploads/shot.png"})");
    view->insertImage(image.fileName());
    ASSERT_TRUE(waitIdle());
    // Once the upload has answered, the new body is saved like any other edit. Waiting for an
    // empty queue makes sure it has reached the service before the two copies are compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->allWriteOps().isEmpty(); }, kDetailWaitMs));
    const QString base = fake.baseUrl().toString();
    // The link goes on a line of its own after the existing text, with a newline on either side. A
    // base that ends in a slash is cut by one character here, because the path "/uploads/shot.png"
    // brings its own.
    const QString expected = "Summarise {{topic}} for {{reader}}\n![](" +
                             (base.endsWith('/') ? base.chopped(1) : base) + "/uploads/shot.png)\n";
    EXPECT_EQ(store->prompt(alpha)->promptText(), expected);
    EXPECT_EQ(service(alpha).value("prompt").toString(), expected);
    const QList<FakeRequest> uploads = received("POST", "/api/upload");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].header("Content-Type"), "application/json");
    EXPECT_EQ(uploads[0].json().toObject().value("filename").toString(), "shot.png");
    EXPECT_EQ(uploads[0].json().toObject().value("contentType").toString(), "image/png");

    // Too large: refused before reading, nothing sent, the text unchanged.
    QFile big(dir.filePath("big.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte more than 10 x 1,024 x 1,024 = 10,485,760, the smallest size that is over the
    // limit. `resize` gives the file that length without the test writing ten megabytes itself.
    ASSERT_TRUE(big.resize(10'485'761));
    big.close();
    QSignalSpy failed(view.get(), &app::PromptDetailView::uploadFailed);
    view->insertImage(big.fileName());
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString(), "Images must be under 10 MB.");
    // Still the one upload of the small image from before. The record was not cleared, so a
    // request for the large file would make it two.
    EXPECT_EQ(received("POST", "/api/upload").size(), 1);
    EXPECT_EQ(store->prompt(alpha)->promptText(), expected);
    EXPECT_FALSE(view->isUploadingImage());
}

// The token travels with these requests: a redirect to another origin is not followed.
TEST_F(DetailAgainstServiceTest, RequestsWithTheTokenStayOnTheirOrigin) {
    show(alpha);
    // A second service on its own port is another origin, and it records requests, so a followed
    // redirect would be seen there.
    FakeService elsewhere;
    // Status 307 asks the client to repeat the same method and body at the new place. Following it
    // would post the template, and the token with it, to the other service.
    fake.answerNext(1, 307, "", {{"Location", elsewhere.baseUrl().toString().toUtf8() + "/api/templates"}});
    view->saveAsTemplate();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(received("POST", "/api/templates").size(), 1);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

// Puts markup into each of the displayed fields and checks that it is shown letter for letter. In
// a QLabel this depends on the text format and not on the text.
TEST_F(DetailAgainstServiceTest, DataIsShownAsPlainText) {
    ASSERT_TRUE(fake.updatePrompt(account.userId, alpha,
                                  {{"title", "<b>Bold</b> & <i>it</i>"},
                                   {"description", "<a href='x'>link</a>"},
                                   {"tags", QJsonArray{"<u>t</u>"}},
                                   {"model", "<img src=x>"}}));
    QCoro::waitFor(sync->pullDeltas());
    show(alpha);
    EXPECT_EQ(view->header()->titleLabel()->text(), "<b>Bold</b> & <i>it</i>");
    // `text()` returns the same string however a label draws it, so the format is checked as well.
    // QLabel by default guesses whether a text is rich, which is why each label in the view has to
    // be set to plain; a new one that is not fails here.
    for (QLabel* label : view->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    fake.answerNext(1, 400, R"({"error":"<b>bad</b>"})");
    view->requestSuggestions();
    ASSERT_TRUE(waitIdle());
    // The error text arrived after the loop above and comes from the service as well, so its label
    // is checked separately.
    EXPECT_EQ(view->textPanel()->suggestError()->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->textPanel()->suggestError()->message(), "<b>bad</b>");
}

TEST_F(DetailAgainstServiceTest, TestInPlaygroundPostsLoadThenOpen) {
    show(alpha);
    QObject context;
    QList<app::AppNotification> posted;
    std::optional<qint64> loaded;
    // Collects the posts in the order they arrive and takes the prompt's id from the load
    // notification, the only one it is read from.
    app::AppNotifications::observe(&context, [&](app::AppNotification n, const QVariantMap& info) {
        posted.append(n);
        if (n == app::AppNotification::loadPromptIntoPlayground)
            loaded = app::AppNotifications::promptId(info);
    });
    view->testInPlayground();
    // Waits for both posts by number; the comparison after it then checks their order. The prompt
    // is announced first and the pane opened second. If no load was posted, `loaded` is empty and
    // differs from any id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.size() == 2; }, 2000));
    EXPECT_EQ(posted, (QList<app::AppNotification>{app::AppNotification::loadPromptIntoPlayground,
                                                   app::AppNotification::openPlaygroundPane}));
    EXPECT_EQ(loaded, alpha);
}

TEST_F(DetailAgainstServiceTest, ColoursFollowTheAppearanceSwitchedAtRunTime) {
    show(alpha);
    QLabel* description = view->header()->descriptionLabel();
    QLabel* metadata = view->textPanel()->metadata();
    const QString lightDescription = description->styleSheet();
    const QString lightMetadata = metadata->styleSheet();
    // The palette belongs to the whole application, so the original is kept and put back at the
    // end. Otherwise the tests that run later would see dark colours.
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    QApplication::setPalette(dark);
    // Lets the change events reach the widgets, which renew their style sheets in response.
    QApplication::processEvents();
    EXPECT_NE(description->styleSheet(), lightDescription);
    EXPECT_NE(metadata->styleSheet(), lightMetadata);
    QApplication::setPalette(light);
    QApplication::processEvents();
    // Going back must give exactly the first style sheet, so the colours have to be worked out
    // from the current palette each time and not adjusted from the previous ones.
    EXPECT_EQ(description->styleSheet(), lightDescription);
}

TEST_F(DetailAgainstServiceTest, CountsChipsSourceAndMetadata) {
    show(alpha);
    app::PromptTextPanel* panel = view->textPanel();
    // The body is "Summarise {{topic}} for {{reader}}": two placeholders, and four words when
    // split at the blanks.
    EXPECT_EQ(panel->variablesChip()->text(), QString::fromUtf8("\u2B26 2 vars"));
    EXPECT_EQ(panel->sizeChip()->text(), QString::fromUtf8("4w \u00B7 ~9t"));
    // A click switches the chip to the exact length: 9 + 9 + 3 + 10 characters in the four words
    // and three blanks make 34.
    panel->sizeChip()->click();
    EXPECT_EQ(panel->sizeChip()->text(), "34 chars");
    EXPECT_FALSE(panel->sourceLink()->isHidden());
    EXPECT_TRUE(panel->sourceLink()->text().startsWith("example.com"));
    EXPECT_TRUE(panel->metadata()->text().startsWith("Created "));
    // The same panel now shows beta, so chips and links filled for alpha must be hidden again and
    // not left with the old values.
    view->setPrompt(store->prompt(beta));
    EXPECT_TRUE(panel->variablesChip()->isHidden());
    EXPECT_TRUE(panel->sourceLink()->isHidden());
    // Reads only the last character of the tab's text, which is enough while beta has a single
    // version.
    EXPECT_EQ(view->tabButton(app::DetailTab::versions)->text().right(1), "1");
}

// Every request the detail view and its neighbours make, against a port where nothing listens: the
// user reads who could not be reached in a sentence, and the network's own words ("Connection
// refused") are behind it, for the log and a tooltip.
TEST_F(DetailAgainstServiceTest, EveryRequestThatFindsNoPeerSaysSoInWords) {
    using core::TransportError;
    show(alpha);
    QFile image(dir.filePath("shot.png"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray::fromHex("89504E470D0A1A0A") + "fake");
    image.close();
    // The address is taken while the service still runs. After `stop` the same port has no
    // listener, so connections to it are refused at once and do not run into a timeout.
    const QUrl nobody = fake.baseUrl();
    fake.stop();
    core::OpenRouterClient openRouter(network, QUrl(nobody.toString() + "/api/v1"));

    struct Shown {
        QString message;
        QString detail;
    };
    // Each row is one way to start a request, the peer it talks to, and a function that returns
    // what the user reads along with the technical detail. The expected sentence is built from the
    // peer, so a message that blames the wrong one fails.
    const struct {
        const char* path;
        TransportError::Peer peer;
        std::function<Shown()> run;
    } cases[] = {
        {"detail Suggest", TransportError::Peer::service,
         [&] {
             view->requestSuggestions();
             EXPECT_TRUE(waitIdle());
             const QLabel* label = view->textPanel()->suggestError()->messageLabel();
             return Shown{view->textPanel()->suggestError()->message(), label->toolTip()};
         }},
        {"detail image upload", TransportError::Peer::service,
         [&] {
             view->insertImage(image.fileName());
             EXPECT_TRUE(waitIdle());
             // The failure is shown in a message box that is a child of the view and does not
             // block, so it can be looked up after the wait.
             auto* alert = view->findChild<QMessageBox*>();
             if (!alert)
                 return Shown{"<no alert>", {}};
             EXPECT_EQ(alert->windowTitle(), "Image upload failed");
             const Shown shown{alert->text(), alert->detailedText()};
             // The texts are copied first, then the box is deleted, so that no later lookup can
             // find this one.
             delete alert;
             return shown;
         }},
        {"image list upload", TransportError::Peer::service,
         [&] {
             const app::ImageUploader::Outcome outcome = QCoro::waitFor(app::ImageUploader::upload(
                 QByteArray::fromHex("89504E470D0A1A0A") + "fake", "shot.png", *api, network));
             return Shown{outcome.error, outcome.errorDetail};
         }},
        {"Playground stream", TransportError::Peer::openRouter,
         [&] {
             core::OpenRouterStream* stream =
                 openRouter.stream("sk-or-v1-test", "openai/gpt-4o-mini", "Hi", {}, {}, false, &network);
             Shown shown{"<no failure>", {}};
             QObject::connect(stream, &core::OpenRouterStream::failed,
                              [&](const QString& message, const QString& detail) {
                                  shown = {message, detail};
                              });
             // The wait is inside the function because the handler writes to the local `shown`,
             // which has to outlive the stream's failure.
             EXPECT_TRUE(QTest::qWaitFor([&] { return stream->isEnded(); }, kDetailWaitMs));
             return shown;
         }},
        {"OpenRouter key test", TransportError::Peer::openRouter,
         [&] {
             const core::KeyCheckResult result = QCoro::waitFor(openRouter.checkKey("sk-or-v1-test"));
             EXPECT_FALSE(result.valid);
             return Shown{result.message.value_or(QString()), result.detail};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Shown shown = c.run();
        EXPECT_EQ(shown.message, TransportError::userMessage(QNetworkReply::ConnectionRefusedError, c.peer));
        // The wording belongs to the network layer, so only the telling word is looked for, in
        // upper or lower case.
        EXPECT_TRUE(shown.detail.contains("refused", Qt::CaseInsensitive)) << shown.detail.toStdString();
    }
}

// Every write made outside the sync engine, through a proxy that loses its answer after the peer
// applied it (the connection closes before any answer byte): the write reaches the service or
// OpenRouter once (Qt does not send it again by itself: a second suggestion or upload, a second
// paid chat run) and the user reads that the peer could not be reached.
TEST_F(DetailAgainstServiceTest, EveryWriteWhoseAnswerIsLostReachesItsPeerOnceAndSaysSo) {
    using core::TransportError;
    AnswerLosingProxy serviceProxy(fake.port());
    core::APIClientConfig config = api->config();
    config.baseURL = serviceProxy.baseUrl();
    // From here on the view and every other user of `api` go through the proxy, while the fake
    // behind it still records what arrives. The counts below are therefore the peer's own.
    api->updateConfig(config);
    FakeOpenRouter openRouterFake;
    AnswerLosingProxy openRouterProxy(quint16(openRouterFake.root().port()));
    core::OpenRouterClient openRouter(network, QUrl(openRouterProxy.baseUrl().toString() + "/api/v1"));
    core::AIServiceRequest ai(*api, network);
    show(alpha);
    QFile image(dir.filePath("shot.png"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray::fromHex("89504E470D0A1A0A") + "fake");
    image.close();
    const auto serviceReceived = [&](const QByteArray& path) { return int(received("POST", path).size()); };

    // Beyond the peer and the action, each row names the proxy that is to lose the answer and a
    // function that counts arrivals at the peer. The count is what tells one delivery from two.
    const struct {
        const char* path;
        AnswerLosingProxy* proxy;
        TransportError::Peer peer;
        std::function<int()> peerReceived;
        std::function<QString()> run;
    } cases[] = {
        {"detail Suggest", &serviceProxy, TransportError::Peer::service,
         [&] { return serviceReceived(promptPath(alpha) + "/suggest"); },
         [&] {
             view->requestSuggestions();
             EXPECT_TRUE(waitIdle());
             return view->textPanel()->suggestError()->message();
         }},
        {"detail image upload", &serviceProxy, TransportError::Peer::service,
         [&] { return serviceReceived("/api/upload"); },
         [&] {
             view->insertImage(image.fileName());
             EXPECT_TRUE(waitIdle());
             auto* alert = view->findChild<QMessageBox*>();
             if (!alert)
                 return QStringLiteral("<no alert>");
             const QString shown = alert->text();
             delete alert;
             return shown;
         }},
        {"image list upload", &serviceProxy, TransportError::Peer::service,
         [&] { return serviceReceived("/api/upload"); },
         [&] {
             return QCoro::waitFor(
                        app::ImageUploader::upload(QByteArray::fromHex("89504E470D0A1A0A") + "fake",
                                                   "shot.png", *api, network))
                 .error;
         }},
        {"AI tool", &serviceProxy, TransportError::Peer::service,
         [&] { return serviceReceived("/api/ai/enrich-prompt"); },
         [&] {
             try {
                 // This call reports failure by throwing, unlike the labels, alerts and result
                 // values of the other rows. The exception's text is taken as what the user reads.
                 awaitTask(
                     ai.post<core::EnrichResponse>("api/ai/enrich-prompt", {{"promptText", "Summarise"}}));
             } catch (const std::exception& error) {
                 return QString::fromUtf8(error.what());
             }
             return QStringLiteral("<no failure>");
         }},
        {"Playground save with an image", &serviceProxy, TransportError::Peer::service,
         [&] { return serviceReceived("/api/upload"); },
         [&] {
             app::PlaygroundHistoryEntry run;
             run.id = QUuid::createUuid();
             run.userMessage = "Draw rain";
             run.model = "openai/gpt-4o-mini";
             // The image makes the save upload first and create the prompt afterwards. The answer
             // lost is the upload's, so the save has to stop there and no prompt may be posted.
             run.images = {{"image/png", "aGk="}};
             app::SaveRunAsPrompt save(run, *api, *writes, network);
             awaitTask(save.save());
             EXPECT_TRUE(received("POST", "/api/prompts").isEmpty());
             return save.error().value_or("<no failure>");
         }},
        {"Playground stream", &openRouterProxy, TransportError::Peer::openRouter,
         [&] { return openRouterFake.requestCount("/api/v1/chat/completions"); },
         [&] {
             core::OpenRouterStream* stream =
                 openRouter.stream("sk-or-v1-test", "openai/gpt-4o-mini", "Hi", {}, {}, false, &network);
             QString shown = "<no failure>";
             QObject::connect(stream, &core::OpenRouterStream::failed,
                              [&](const QString& message) { shown = message; });
             EXPECT_TRUE(QTest::qWaitFor([&] { return stream->isEnded(); }, kDetailWaitMs));
             // The stream is deleted before `shown` goes out of scope, so its handler cannot write
             // to it later.
             delete stream;
             return shown;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        fake.clearRequests();
        // Fresh connections: Qt allows each connection only so many resends, which an earlier
        // case may have spent.
        network.clearConnectionCache();
        // Counts from a starting value, because `fake.clearRequests()` does not reach the
        // OpenRouter fake.
        const int before = c.peerReceived();
        // Exactly one answer is lost. If the request were sent again, the second copy would be
        // answered normally and the peer would have counted 2 instead of 1.
        c.proxy->loseNextWriteAnswers(1);
        const QString shown = c.run();
        c.proxy->stopLosing();
        EXPECT_EQ(c.peerReceived() - before, 1);
        EXPECT_EQ(shown, TransportError::userMessage(QNetworkReply::RemoteHostClosedError, c.peer));
    }
    // Six rows must have lost six answers in all. This shows that each failure came from a lost
    // answer and not from a request that never passed through its proxy.
    EXPECT_EQ(serviceProxy.answersLost() + openRouterProxy.answersLost(), int(std::size(cases)));
}

// A title longer than a line field holds by default (written by another program or device): the
// inline field opened and closed untouched sends nothing, and a key typed at its end sends the
// whole title with that key, not the field's first 32,767 characters.
TEST_F(DetailAgainstServiceTest, ATitleLongerThanAFieldsDefaultIsEditedWhole) {
    // 40,004 characters, more than the 32,767 a QLineEdit accepts unless told otherwise. The
    // distinct ending shows at once if the tail was cut.
    const QString title = QString(40000, u'a') + QStringLiteral(" end");
    ASSERT_TRUE(fake.updatePrompt(account.userId, alpha, {{"title", title}}));
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_EQ(store->prompt(alpha)->title(), title);
    show(alpha);
    fake.clearRequests();

    // If the field had shortened the title on opening, the untouched draft would differ from the
    // stored title, and this commit would save the shortened one.
    view->beginTitleEdit();
    view->commitTitle();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(updates(alpha).isEmpty());
    EXPECT_EQ(store->prompt(alpha)->title(), title);

    view->beginTitleEdit();
    QLineEdit* field = view->header()->titleField();
    field->setFocus();
    // Moves the cursor to the end without selecting anything, so the key typed next is added and
    // replaces nothing.
    field->end(false);
    QTest::keyClick(field, Qt::Key_Exclam);
    view->commitTitle();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(updates(alpha).size(), 1);
    EXPECT_EQ(service(alpha).value("title").toString(), title + "!");
    EXPECT_EQ(store->prompt(alpha)->title(), title + "!");
}

// A title of 100,000 characters pasted over the inline title, a key typed at its end and Return:
// the service and the store get every character, once.
TEST_F(DetailAgainstServiceTest, APastedHundredThousandCharacterTitleIsSentWhole) {
    QString pasted;
    // The phrase has 31 characters, so the loop stops after 1,613 rounds at 50,003. With the
    // 50,000 letters added after it the title is 100,003 long, and 100,004 with the full stop
    // typed later.
    while (pasted.size() < 50000)
        pasted += QStringLiteral("a title pasted from a document ");
    pasted += QString(50000, u'Q');
    show(alpha);
    view->activateWindow();
    // Keys are sent to the focused widget, and there is one only while a window of the application
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    fake.clearRequests();
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    };

    view->beginTitleEdit();
    QLineEdit* field = view->header()->titleField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kDetailWaitMs));
    QGuiApplication::clipboard()->setText(pasted);
    // Selecting everything first makes the paste replace the old title. Without it the pasted text
    // would be inserted into the title already there.
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_End);
    press(Qt::Key_Period);
    // Return alone commits the edit here; the test never calls `commitTitle`, so the field's own
    // key handling is covered as well.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(view->header()->isEditingTitle());
    ASSERT_EQ(updates(alpha).size(), 1);
    EXPECT_EQ(updates(alpha)[0].json().toObject().value("title").toString(), pasted + ".");
    EXPECT_EQ(service(alpha).value("title").toString(), pasted + ".");
    EXPECT_EQ(store->prompt(alpha)->title(), pasted + ".");
}

} // namespace
} // namespace cadrel::test
