// Imports that cannot hang or mislead: files that are no regular file or too large are refused
// before they are read, an export is queued in slices while the event loop keeps turning, Cancel
// keeps what was queued, and an import stopped mid-way (a copy of the store taken between two
// slices stands for the killed program) tells the next start how far it got and imports only the rest.
#include "app/library-tools/LibraryTransferController.h"
#include "core/transfer/ImportControl.h"
#include "core/transfer/ImportFile.h"
#include "core/transfer/UnfinishedImport.h"
#include "tests/support/WaitUntil.h"
#include "tests/transfer/TransferFixture.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace cadrel::test {
namespace {

class ImportSafetyTest : public TransferFixture {
protected:
    // A copy of the store as the disk holds it now (the file and its write-ahead log), as a
    // program killed at this moment would leave it.
    QString copyStore(const QString& name) const {
        const QString from = dir.filePath("Cadrel.store");
        const QString to = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(from, to));
        if (QFile::exists(from + "-wal")) {
            EXPECT_TRUE(QFile::copy(from + "-wal", to + "-wal"));
        }
        return to;
    }

    // Calls stop(done) after every slice of prompts queued.
    std::shared_ptr<core::ImportControl> watching(const std::function<void(int done)>& each) {
        auto control = std::make_shared<core::ImportControl>();
        control->progress = [each](const QString& text, int done, int) {
            if (text.startsWith("Importing"))
                each(done);
        };
        return control;
    }
};

TEST_F(ImportSafetyTest, FilesThatAreNoRegularFileOrTooLargeAreRefusedUnread) {
    // A pipe nobody writes to blocked open() for good; /dev/zero never ends.
    const QString fifo = dir.filePath("x.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.json");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString folder = dir.filePath("folder.md");
    ASSERT_TRUE(QDir().mkdir(folder));
    // Sparse files: the size is checked, nothing is read or written.
    const auto sparse = [&](const QString& name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        return f.fileName();
    };
    const QString hugeExport = sparse("huge.json", core::ImportFile::exportLimit + 1);
    const QString hugeText = sparse("huge.txt", core::ImportFile::textLimit + 1);
    const QString hugeOther = sparse("huge", core::ImportFile::exportLimit + 1);
    const QString fine = file("fine.txt", "fine");

    const core::ImportResult result = import({fifo, zero, folder, hugeExport, hugeText, hugeOther, fine});
    EXPECT_EQ(result.imported, 1);
    const QStringList expected{
        "x.json: this is a pipe, not a file, so it cannot be imported",
        "zero.json: this is a device, not a file, so it cannot be imported",
        "folder.md: this is a folder, not a file",
        "huge.json: the file is too large to import (the limit is 1 GB)",
        "huge.txt: the file is too large to import (the limit is 64 MB)",
        "huge: the file is too large to import (the limit is 1 GB)",
    };
    EXPECT_EQ(result.errors, expected);
    EXPECT_EQ(result.failed, 6);
    EXPECT_EQ(queuedTitles(), QStringList{"fine"});
}

TEST_F(ImportSafetyTest, AnExportIsQueuedInSlicesWhileTheEventLoopTurns) {
    const int count = 3 * core::LibraryImport::slicePrompts + 17;
    const QString path = file("big.json", exportOf(count));
    QList<int> slices;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    int ticksAtFirstSlice = -1;
    int opsAtSecondSlice = -1;
    const core::ImportResult result = import({path}, watching([&](int done) {
                                                 slices.append(done);
                                                 if (slices.size() == 1)
                                                     ticksAtFirstSlice = ticks;
                                                 if (slices.size() == 2)
                                                     opsAtSecondSlice = int(store->allWriteOps().size());
                                             }));
    EXPECT_EQ(result.imported, count);
    EXPECT_EQ(slices, (QList<int>{250, 500, 750, count}));
    EXPECT_EQ(opsAtSecondSlice, 500) << "each slice is committed before the next is read";
    EXPECT_GT(ticks, ticksAtFirstSlice) << "other events ran between slices";
    EXPECT_EQ(queuedTitles(), titles(0, count));
    // Sending starts while the rest is queued; the import still ends with a drain.
    EXPECT_EQ(engine.drains, 5);
    EXPECT_FALSE(core::UnfinishedImport::load(*store).has_value()) << "a finished import leaves no record";
}

// The worker may be done with a trip before this thread awaits it (on a loaded machine it often is):
// the import still returns to its caller before it queues anything, and the event loop turns before
// each slice is queued, so the window is painted and its Cancel heard all along.
TEST_F(ImportSafetyTest, TheEventLoopTurnsBeforeEverySliceEvenWhenTheReaderIsAhead) {
    const int count = 4 * core::LibraryImport::slicePrompts;
    const QString path = file("big.json", exportOf(count));
    QObject context;
    bool turned = false;
    const auto expectTurn = [&] {
        turned = false;
        QTimer::singleShot(0, &context, [&] { turned = true; });
    };
    QList<bool> turnedBeforeSlice;
    engine.onDrain = [&] {
        turnedBeforeSlice.append(turned);
        expectTurn();
    };
    QCoro::Task<core::ImportResult> running =
        importer->importFiles({path}, std::make_shared<core::ImportControl>());
    EXPECT_EQ(engine.drains, 0) << "the import returned before it queued anything";
    expectTurn();
    const core::ImportResult result = awaitTask(std::move(running));
    engine.onDrain = nullptr;
    EXPECT_EQ(result.imported, count);
    // One drain a slice, and the last one once the import has ended.
    EXPECT_EQ(turnedBeforeSlice, QList<bool>(5, true));
}

TEST_F(ImportSafetyTest, CancelKeepsWhatWasQueuedAndSaysSo) {
    const QString path = file("big.json", exportOf(1000));
    auto control = watching([&](int) {});
    control->progress = [&control](const QString& text, int done, int) {
        if (text.startsWith("Importing") && done >= 500)
            control->cancelled = true;
    };
    const core::ImportResult result = import({path, file("later.txt", "not reached")}, control);
    EXPECT_EQ(result.imported, 500);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.summary(), QString::fromUtf8("Imported 500 prompts · Import cancelled"));
    EXPECT_EQ(queuedTitles(), titles(0, 500));
    EXPECT_FALSE(importer->unfinished().has_value()) << "a cancelled import is not offered again";
}

TEST_F(ImportSafetyTest, AStoppedImportIsResumedWithoutDuplicates) {
    const QString first = file("first.txt", "one");
    const QString big = file("big.json", exportOf(1000));
    const QString last = file("last.md", "# last");
    QString stopped;
    import({first, big, last}, watching([&](int done) {
               if (done == 500)
                   stopped = copyStore("Stopped.store");
}));
ASSERT_FALSE(stopped.isEmpty());

// The next start, on what the killed program left.
openStore(stopped);
const std::optional<core::UnfinishedImport> unfinished = importer->unfinished();
ASSERT_TRUE(unfinished.has_value());
EXPECT_EQ(unfinished->summary(),
          QString::fromUtf8("The last import stopped before it finished: 500 of 1000 prompts from "
                            "“big.json” were imported. 1 more file was not imported."));
EXPECT_EQ(queuedTitles().size(), 501);

const core::ImportResult rest = awaitTask(importer->importRest());
EXPECT_EQ(rest.imported, 501);
EXPECT_EQ(rest.failed, 0);
EXPECT_EQ(queuedTitles(), QStringList{"first"} + titles(0, 1000) + QStringList{"last"});
EXPECT_FALSE(importer->unfinished().has_value());
} // namespace

TEST_F(ImportSafetyTest, TheRestOfAFileThatChangedIsNotImported) {
    const QString big = file("big.json", exportOf(600));
    QString stopped;
    import({big}, watching([&](int done) {
               if (done == 250)
                   stopped = copyStore("Stopped.store");
}));
file("big.json", exportOf(700));
openStore(stopped);
const core::ImportResult rest = awaitTask(importer->importRest());
EXPECT_EQ(rest.imported, 0);
EXPECT_EQ(rest.errors, QStringList{"big.json: the file changed since the import stopped, so the rest of it "
                                   "was not imported"});
EXPECT_EQ(queuedTitles(), titles(0, 250));
} // namespace cadrel::test

TEST_F(ImportSafetyTest, TheWindowShowsProgressAndOffersTheRestAtTheNextStart) {
    const QString big = file("big.json", exportOf(1200));
    QWidget window;
    window.resize(1024, 700);
    window.show();
    QStringList reports;
    const auto report = [&](const QString& text, const QString&) { reports.append(text); };
    {
        app::LibraryTransferController controller(*store, *importer);
        controller.importFiles({big}, &window, report);
        QPointer<QProgressDialog> dialog = window.findChild<QProgressDialog*>();
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->isModal()) << "the library stays usable during an import";
        // Each slice asks for a drain once it is stored; the label then shows the slice before it.
        QStringList labels;
        engine.onDrain = [&] {
            if (dialog)
                labels.append(dialog->labelText());
        };
        ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
        engine.onDrain = nullptr;
        ASSERT_GE(labels.size(), 3);
        EXPECT_EQ(labels.at(2), QString::fromUtf8("Importing 500 of 1200 prompts from “big.json”…"));
        EXPECT_EQ(reports, QStringList{"Imported 1200 prompts"});
        EXPECT_TRUE(waitUntil([&] { return !dialog; })) << "the dialog closes when the import is queued";
        // Nothing to offer after an import that ended.
        controller.offerUnfinishedImport(&window, report);
        EXPECT_FALSE(window.findChild<QMessageBox*>());

        // The same file again, with a copy of the store taken mid-way.
        QString stopped;
        import({big}, watching([&](int done) {
                   if (done == 750)
                       stopped = copyStore("Stopped.store");
    }));
    ASSERT_FALSE(stopped.isEmpty());
    openStore(stopped);
}
reports.clear();
app::LibraryTransferController next(*store, *importer);
next.offerUnfinishedImport(&window, report);
auto* box = window.findChild<QMessageBox*>();
ASSERT_TRUE(box);
EXPECT_TRUE(box->text().startsWith("The last import stopped before it finished: 750 of 1200 prompts"))
    << box->text().toStdString();
QAbstractButton* rest = nullptr;
for (QAbstractButton* button : box->buttons())
    if (button->text() == "Import the Rest")
        rest = button;
ASSERT_TRUE(rest);
rest->click();
ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
EXPECT_EQ(reports, QStringList{"Imported 450 prompts"});
EXPECT_EQ(queuedTitles(), titles(0, 1200) + titles(0, 1200));
}

} // namespace
} // namespace cadrel::test
