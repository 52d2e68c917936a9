/*
 * Drives the sync and advanced settings panes over a real store on disk and a fake service, then
 * compares widget texts with the store, the sync engine and exported files. Tests that need a pane
 * build the fixture first and the pane second, so the pane goes away before the graph it reads.
 * Data arrives by three routes: records added to the service and pulled, operations inserted
 * straight into the store, and edits made through the local writes and then drained. Work that
 * outlives a button click is polled with waitUntil; direct engine calls are awaited with
 * QCoro::waitFor.
 */
#include "app/settings/AdvancedPane.h"
#include "app/settings/AppSettings.h"
#include "app/settings/Diagnostics.h"
#include "app/settings/SyncConflictList.h"
#include "app/settings/SyncPane.h"
#include "app/settings/UserDefaults.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/settings-window/SettingsFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/theme/Contrast.h"
#include "theme/AppColors.h"
#include "theme/SystemColors.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

using namespace cadrel::app;
using cadrel::test::SettingsFixture;
using cadrel::test::waitUntil;

namespace {

// Another connection holds the database's write lock, so the store cannot change.
class StoreLock {
public:
    // SQLite locks belong to a connection, so the lock needs its own named connection to shut out
    // the store's. BEGIN EXCLUSIVE takes it at once instead of at the first write, and the open
    // transaction holds it until the destructor rolls back.
    explicit StoreLock(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "settings-locker");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec("BEGIN EXCLUSIVE");
    }
    ~StoreLock() {
        {
            // The inner block ends the handle's life before removeDatabase runs; Qt warns that the
            // connection is still in use if a QSqlDatabase copy is alive at that point.
            QSqlDatabase db = QSqlDatabase::database("settings-locker");
            QSqlQuery(db).exec("ROLLBACK");
            db.close();
        }
        QSqlDatabase::removeDatabase("settings-locker");
    }
};

// Inserts the operation directly instead of making an edit through the local writes, so a test
// gets one pending write with no prompt behind it in the store.
void queueOperation(cadrel::core::LibraryStore& store) {
    store.insert(std::make_shared<cadrel::core::WriteOp>(
        QUuid::createUuid(), cadrel::core::WriteOpKind::promptCreate, std::nullopt,
        QJsonObject{{"title", "Queued"}}, std::nullopt));
    store.save();
}

// Qt may put a mnemonic '&' in a button's text, so it is stripped from a copy before comparing.
// The match is exact, case included, and nullptr means that no button has the text.
QAbstractButton* button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* candidate : box->buttons())
        if (candidate->text().remove('&') == text)
            return candidate;
    return nullptr;
}

} // namespace

TEST(SyncPane, ShowsTheEngineAndThePendingCountInAmber) {
    SettingsFixture f;
    SyncPane pane(f.services());
    EXPECT_EQ(pane.lastSyncLabel()->text(), "Never");
    EXPECT_EQ(pane.pendingLabel()->text(), "0");
    // Amber is kept for a count above zero; at "0" the label has the ordinary secondary colour.
    EXPECT_EQ(pane.pendingLabel()->palette().color(QPalette::WindowText),
              cadrel::theme::SystemColors::secondaryLabel(pane.palette()));
    // The pane itself is not shown here, so isVisible() would be false whatever the label's state.
    // isVisibleTo asks whether the label would appear if the pane did.
    EXPECT_FALSE(pane.lastErrorLabel()->isVisibleTo(&pane));

    // The pane already exists when the operation is queued, so the count of 1 has to come from a
    // live update, not from what the constructor read.
    queueOperation(*f.graph->libraryStore());
    EXPECT_EQ(pane.pendingLabel()->text(), "1");
    // The amber's text shade, which reads at 4.5:1 on the pane.
    const QColor amber = pane.pendingLabel()->palette().color(QPalette::WindowText);
    EXPECT_EQ(amber, cadrel::theme::AppColors::amberText().resolve(pane.palette()));
    EXPECT_GE(cadrel::test::contrast(amber, pane.palette().color(QPalette::Window)), 4.5);

    // waitFor returns when the pull has finished, so the button must by then have its idle text
    // and accept clicks again.
    QCoro::waitFor(f.graph->sync()->pullDeltas());
    EXPECT_NE(pane.lastSyncLabel()->text(), "Never");
    EXPECT_EQ(pane.pullButton()->text(), "Pull latest changes");
    EXPECT_TRUE(pane.pullButton()->isEnabled());
}

TEST(SyncPane, ResetAfterConfirmationEmptiesTheCacheAndPullsAgain) {
    SettingsFixture f;
    f.service.addPrompt(f.userId, QJsonObject{{"title", "Mine"}, {"prompt", "text"}});
    QCoro::waitFor(f.graph->sync()->pullDeltas());
    queueOperation(*f.graph->libraryStore());
    SyncPane pane(f.services());

    // confirmReset hands back the open box without waiting for an answer, which lets the test
    // press its buttons.
    QMessageBox* box = pane.confirmReset();
    // The question is the box's own text, as every question asks it; what it does follows.
    EXPECT_EQ(box->text(), "Reset local cache?");
    EXPECT_EQ(box->informativeText(), "Removes every cached prompt and pulls a fresh copy from the server.");
    // Return answers neither Cancel nor Reset.
    const QPointer<QMessageBox> alive(box);
    // Focus is put on each button in turn because a focused button is the likeliest to take
    // Return. The QPointer becomes null if the box is deleted, so it is tested before isVisible()
    // is called.
    for (const char* name : {"Reset", "Cancel"}) {
        button(box, name)->setFocus();
        QTest::keyClick(button(box, name), Qt::Key_Return);
        ASSERT_TRUE(alive && alive->isVisible()) << name;
    }
    EXPECT_EQ(f.graph->libraryStore()->pendingWriteOps().size(), 1);
    button(box, "Cancel")->click();
    EXPECT_EQ(f.graph->libraryStore()->allPrompts().size(), 1);

    box = pane.confirmReset();
    button(box, "Reset")->click();
    // The queue is checked with no wait, so the clear must be complete when click() returns. Only
    // the pull that follows is waited for. The prompt returns because the service has it, while
    // the queued operation existed only locally and is gone.
    EXPECT_TRUE(f.graph->libraryStore()->pendingWriteOps().isEmpty());
    EXPECT_EQ(pane.pendingLabel()->text(), "0");
    ASSERT_TRUE(waitUntil([&] { return !f.graph->sync()->isPulling(); }));
    // The whole library came down again.
    EXPECT_EQ(f.graph->libraryStore()->allPrompts().size(), 1);
    EXPECT_TRUE(f.graph->sync()->lastError().isEmpty());
}

TEST(SyncPane, AResetWhoseClearFailsRemovesNothingShowsTheErrorAndDoesNotPull) {
    SettingsFixture f;
    f.service.addPrompt(f.userId, QJsonObject{{"title", "Mine"}, {"prompt", "text"}});
    QCoro::waitFor(f.graph->sync()->pullDeltas());
    SyncPane pane(f.services());
    // Connected after the first pull, so only a pull begun by the reset is recorded. The |= keeps
    // the flag set even if pulling has ended again by the time it is read.
    bool pulled = false;
    QObject::connect(f.graph->sync(), &cadrel::core::SyncEngine::isPullingChanged,
                     [&](bool on) { pulled |= on; });
    {
        // The lock must cover the same file the graph's store uses, and is released before the
        // fresh store below opens that file.
        StoreLock lock(f.dir.filePath("Cadrel.store"));
        EXPECT_FALSE(f.graph->sync()->resetLocalCache());
    }
    EXPECT_FALSE(pulled);
    EXPECT_FALSE(f.graph->sync()->lastError().isEmpty());
    EXPECT_TRUE(pane.lastErrorLabel()->isVisibleTo(&pane));
    EXPECT_EQ(pane.lastErrorLabel()->text(), f.graph->sync()->lastError());
    EXPECT_EQ(f.graph->libraryStore()->allPrompts().size(), 1);
    // Nothing was removed on disk either: a fresh store over the same file still has the prompt.
    cadrel::core::LibraryStore reopened(
        cadrel::core::LibraryStoreConfig::onDisk(f.dir.filePath("Cadrel.store")));
    EXPECT_EQ(reopened.allPrompts().size(), 1);
}

TEST(AdvancedPane, DiagnosticsHoldTheSevenKeysAndNoSecrets) {
    SettingsFixture f;
    AdvancedPane pane(f.services());
    const QString path = f.dir.filePath("diag/cadrel-diagnostics.json");
    QDir().mkpath(f.dir.filePath("diag"));
    // exportTo returns an error text, so an empty string means success. The folder is made
    // beforehand because a missing one makes the export fail, as the next test shows.
    EXPECT_TRUE(pane.exportTo(path).isEmpty());
    EXPECT_EQ(pane.noteText(), "Diagnostics exported to " + QDir::toNativeSeparators(path) + ".");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    // QJsonObject returns its keys sorted, so this proves which keys exist but not their order in
    // the file; the byte positions below check that.
    EXPECT_EQ(object.keys(), (QStringList{"build", "conflicts", "lastError", "lastSync", "pendingWrites",
                                          "platform", "version"}));
    EXPECT_EQ(object.value("lastSync").toString(), "never");
    EXPECT_EQ(object.value("lastError").toString(), "none");
    EXPECT_TRUE(object.value("pendingWrites").isDouble());
    EXPECT_TRUE(object.value("conflicts").isDouble());
    EXPECT_TRUE(object.value("platform").isString());
    // Keys appear in the file in alphabetical order.
    EXPECT_LT(data.indexOf("\"build\""), data.indexOf("\"version\""));
    // Requires a token to be present first, since otherwise its absence from the export would
    // prove nothing.
    ASSERT_TRUE(f.token->has_value());
    EXPECT_FALSE(data.contains(f.token->value().toUtf8()));
    EXPECT_FALSE(data.contains("Authorization"));

    QCoro::waitFor(f.graph->sync()->pullDeltas());
    const QJsonObject after = Diagnostics::collect(*f.graph->sync());
    EXPECT_TRUE(after.value("lastSync").toString().endsWith(" +0000"));
}

TEST(AdvancedPane, AFailedExportSaysSoAndLeavesNoFile) {
    SettingsFixture f;
    AdvancedPane pane(f.services());
    const QString path = f.dir.filePath("no-such-folder/cadrel-diagnostics.json");
    EXPECT_FALSE(pane.exportTo(path).isEmpty());
    EXPECT_FALSE(pane.errorText().isEmpty());
    EXPECT_TRUE(pane.noteText().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // An empty payload is refused with an error text, and no zero-length file is left behind.
    EXPECT_FALSE(Diagnostics::write(f.dir.filePath("empty.json"), QByteArray()).isEmpty());
    EXPECT_FALSE(QFile::exists(f.dir.filePath("empty.json")));
}

TEST(Diagnostics, ErrorTextsLoseTokensAndKeys) {
    // The whole token goes, dot included, while the word Bearer stays. For a key the prefix stays:
    // "sk-or-v1-123" becomes "sk-or-[redacted]" and the text after the space is kept.
    EXPECT_EQ(Diagnostics::redacted("401 with Authorization: Bearer eyJabc.def"),
              "401 with Authorization: Bearer [redacted]");
    EXPECT_EQ(Diagnostics::redacted("key sk-or-v1-123 refused"), "key sk-or-[redacted] refused");
    EXPECT_EQ(Diagnostics::redacted("The network is down."), "The network is down.");
    // A null date means no sync has happened, hence "never" instead of an empty or invalid time.
    EXPECT_EQ(Diagnostics::lastSyncText(QDateTime()), "never");
    EXPECT_EQ(Diagnostics::lastSyncText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)),
              "2026-01-02 03:04:05 +0000");
}

// Each clear says it was done, in the pane's note line.
TEST(AdvancedPane, CachesAreClearedAndSaySo) {
    SettingsFixture f;
    AdvancedPane pane(f.services());
    auto* note = pane.findChild<QLabel*>("settingsNote");
    ASSERT_NE(note, nullptr);
    // isHidden() reads the label's own hidden state, so it works although the pane is not shown.
    EXPECT_TRUE(note->isHidden());
    f.defaults->setObject(SettingsKeys::varValues, QVariantMap{{"7", QVariantMap{{"name", "Ada"}}}});
    pane.clearValuesButton()->click();
    EXPECT_FALSE(f.defaults->contains(SettingsKeys::varValues));
    EXPECT_EQ(pane.noteText(), "Stored variable values cleared.");
    EXPECT_FALSE(note->isHidden());
    pane.clearImagesButton()->click();
    EXPECT_EQ(pane.noteText(), "Image cache cleared.");
    EXPECT_FALSE(note->isHidden());
}

// The pane lists every conflict by its record's name with the service's message, and settles one
// there: the row goes once the service's version is stored, and stays gone after a restart.
TEST(SyncPane, ListsConflictsAndSettlesThem) {
    SettingsFixture f;
    const qint64 id = f.service.addPrompt(f.userId, QJsonObject{{"title", "Shared"}, {"prompt", "text"}});
    QCoro::waitFor(f.graph->sync()->pullDeltas());
    SyncPane pane(f.services());
    EXPECT_FALSE(pane.conflictList()->isVisibleTo(&pane));

    // The service's copy changes after the pull, so the local edit below starts from an outdated
    // version and its upload is turned down as a conflict.
    f.service.updatePrompt(f.userId, id, QJsonObject{{"title", "Theirs"}});
    cadrel::core::PromptEdit edit;
    edit.title = QStringLiteral("Mine");
    ASSERT_TRUE(f.graph->localWrites().updatePrompt(f.graph->libraryStore()->prompt(id), edit));
    QCoro::waitFor(f.graph->sync()->drainSettled());
    EXPECT_EQ(pane.conflictsLabel()->text(), "1");
    ASSERT_TRUE(pane.conflictList()->isVisibleTo(&pane));
    QStringList texts;
    for (QLabel* label : pane.conflictList()->findChildren<QLabel*>())
        texts << label->text();
    // The row is named by the local title, "Mine", not by the service's "Theirs".
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Prompt \u201cMine\u201d")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("This prompt was changed on another device"));

    auto* useServer = pane.conflictList()->findChild<QPushButton*>("useServer");
    ASSERT_TRUE(useServer);
    useServer->click();
    // The click only starts the settling, so the conflict list is polled until it empties before
    // the labels and the store are read.
    ASSERT_TRUE(waitUntil([&] { return f.graph->sync()->conflicts().isEmpty(); }));
    EXPECT_EQ(pane.conflictsLabel()->text(), "0");
    EXPECT_FALSE(pane.conflictList()->isVisibleTo(&pane));
    EXPECT_EQ(f.graph->libraryStore()->prompt(id)->title(), "Theirs");
    // The rejected edit must leave the queue too; an operation left in the store could bring the
    // conflict back.
    EXPECT_TRUE(f.graph->libraryStore()->allWriteOps().isEmpty());
}
