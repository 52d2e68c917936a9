// Files dropped on the library window that are no library export it can read: the report says in
// plain words how many files failed and what is wrong with the first; behind its Details button,
// every file's words and the reader's own terms (keys, byte offsets).
#include "app/common/FocusedValues.h"
#include "app/common/ToastOverlay.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListView.h"
#include "app/shell/RootView.h"
#include "tests/shell/ShellFixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

namespace cadrel::test {
namespace {

using Content = app::RootViewModel::Content;

// Drops three files, each broken in its own way, in one go, then follows the report from the toast
// to the details box and on to its dismissal.
TEST(ImportReport, WhatIsWrongWithEachFileIsSaidInWordsAndTheTechnicalTextOnlyInTheDetails) {
    ShellFixture f;
    auto services = f.makeServices();
    f.signIn(*services);
    app::FocusedValues focused(false);
    app::RootView view(services.get(), &focused);
    view.resize(1024, 700);
    view.show();
    // The library view is only there to be cast once the content has switched after sign-in.
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }));
    auto* library = qobject_cast<app::LibrarySplitView*>(view.content());
    ASSERT_NE(library, nullptr);

    // The first text is for the toast and the details, the second for the details alone.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString words;
        QString technical;
    };
    // The first file is valid JSON whose version is the string "1" instead of a number. In the
    // second, offsets count from 0: the brace is 0, the quoted key 1 to 15, the colon 16, the
    // digit 17, the space 18, and so the stray x is byte 19. The third stops inside the first
    // prompt, with its object and list still open.
    const Case cases[] = {
        {"version.json", R"({"exportVersion":"1","exportedAt":"x","prompts":[],"collections":[]})",
         "parts that every library export holds are missing from this file",
         R"("exportVersion" is missing or not an integer)"},
        {"garbled.json", R"({"exportVersion":1 x})", "this file is not a library export that Cadrel can read",
         "not a library export (unexpected character at byte 19)"},
        {"cut.json", R"({"exportVersion":1,"exportedAt":"x","prompts":[{"id":1)",
         "this file stops before the end of the export", "not a library export (the file ends too early)"},
    };
    QList<QUrl> urls;
    for (const Case& c : cases) {
        // The file object ends with each pass, which flushes and closes the file before the drop
        // has it read.
        QFile file(f.dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    // The events carry only a pointer to this, so it has to stay alive until both have been
    // delivered.
    QMimeData data;
    data.setUrls(urls);
    app::PromptListView* list = library->promptList();
    // A drop is preceded by a drag-enter, and the list has to accept that first. Both events are
    // sent directly, so no real drag is needed.
    QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &drop);

    app::ToastOverlay* toast = library->toast();
    // The result arrives some time after the drop, so the test waits for the toast with the full
    // count.
    ASSERT_TRUE(waitUntil([&] { return toast->isShowing() && toast->text().contains("3 failed"); }));
    const QString report = toast->text();
    // "First" follows the order of the dropped URLs, so the toast names version.json.
    EXPECT_TRUE(report.startsWith(QString::fromUtf8("Imported 0 prompts · 3 failed in 3 files, first ") +
                                  QString::fromLatin1(cases[0].name) + ": " + cases[0].words))
        << report.toStdString();
    for (const Case& c : {cases[1], cases[2]})
        EXPECT_FALSE(report.contains(QString::fromLatin1(c.name))) << report.toStdString();
    // The reader's own terms, here a key name, an offset and quotation marks, must stay out of the
    // toast.
    for (const char* term : {"exportVersion", "byte", "\""})
        EXPECT_FALSE(report.contains(QString::fromLatin1(term))) << term;

    QToolButton* details = toast->detailsButton();
    ASSERT_TRUE(details->isVisible());
    QTest::mouseClick(details, Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Looked up again on each try, as the box may not exist yet right after the click.
        box = library->window()->findChild<QMessageBox*>(QStringLiteral("toastDetailsBox"));
        return box && box->isVisible();
    }));
    EXPECT_EQ(box->windowTitle(), "Import Details");
    EXPECT_EQ(box->text(), report);
    // Here every file counts, not just the first, and each text stands behind its own file's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& said : {c.words, c.technical})
            EXPECT_TRUE(box->detailedText().contains(QString::fromLatin1(c.name) + ": " + said))
                << box->detailedText().toStdString();
    }
    box->close();

    // Dismissed, the report takes its details with it.
    QTest::mouseClick(toast->dismissButton(), Qt::LeftButton);
    // The toast is cleared from the window's state after the click; by then its details must be
    // empty too.
    EXPECT_TRUE(waitUntil([&] { return !library->controller().state().importToast().has_value(); }));
    EXPECT_TRUE(library->controller().state().importToastDetails().isEmpty());
}

} // namespace
} // namespace cadrel::test
