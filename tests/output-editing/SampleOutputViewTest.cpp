/*
 * Drives the sample output pane through a real on-disk store and library index in a temporary
 * directory, with a fake sync engine behind the writes. A prompt is inserted and saved, the pane
 * is built on it, and the checks read which of its two faces shows: the output view or the empty
 * state. One test then edits the prompt and waits for the index to report the change. The other
 * opens texts long enough to be read off the window's thread and checks the pane before and after
 * the read ends.
 */
#include "app/output-editing/SampleOutputView.h"
#include "app/common/LibraryIndex.h"
#include "app/output-editing/OutputEditingSession.h"
#include "app/outputs/LinksOutputView.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace cadrel;

TEST(SampleOutputView, ShowsTheStoredOutputAndFollowsItsChanges) {
    // Locals are destroyed in reverse order, so the directory, declared first, outlives the store
    // and the loader that were given paths in it.
    QTemporaryDir dir;
    core::LibraryStore store(core::LibraryStoreConfig::onDisk(dir.filePath(QStringLiteral("Cadrel.store"))));
    app::LibraryIndex index(&store);
    QNetworkAccessManager network;
    app::RemoteImageLoader loader(&network, dir.filePath(QStringLiteral("images")));

    core::CachedPrompt::Attributes a;
    a.id = 7;
    a.title = QStringLiteral("Links prompt");
    a.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    // The type is set but no output JSON is, so the pane has nothing to render and its empty state
    // speaks of an image tool.
    a.outputTypeRaw = QStringLiteral("image");
    auto prompt = std::make_shared<core::CachedPrompt>(a);
    store.insert(prompt);
    store.save();

    core::APIClient api(core::APIClientConfig{QUrl("http://127.0.0.1:1/"), "macos", "CadrelTest/1.0", "1.0"});
    test::FakeSyncEngine sync;
    core::LocalWrites writes(store, sync);
    app::OutputEditingSession session(api, writes, network);
    app::SampleOutputView pane({app::OutputsServices{loader}, index, session}, prompt);
    EXPECT_FALSE(pane.outputView()->hasContent());
    EXPECT_FALSE(pane.emptyState()->isHidden());
    QStringList texts;
    for (QLabel* label : pane.emptyState()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ready for your image tool")));

    // The wait below counts only signals emitted while it runs, so the notice has to arrive
    // through the event loop after save() has returned.
    QSignalSpy changed(&index, &app::LibraryIndex::promptsChanged);
    // Type and JSON change together before one save, so the pane has to replace its empty image
    // state with a links renderer.
    prompt->setOutputTypeRaw(QStringLiteral("links"));
    prompt->setOutputJSON(QStringLiteral("[\"a.test\", \"b.test\"]"));
    store.save();
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(pane.emptyState()->isHidden());
    auto* links = qobject_cast<app::LinksOutputView*>(pane.outputView()->renderer());
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->countLabelText(), QStringLiteral("2 links"));

    // Copy puts the addresses on the clipboard, one a line.
    pane.copySampleOutput();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://a.test\nhttps://b.test"));
}

TEST(SampleOutputView, ALongOutputIsReadAwayFromTheWindowAndThenShownOrFoundEmpty) {
    QTemporaryDir dir;
    core::LibraryStore store(core::LibraryStoreConfig::onDisk(dir.filePath(QStringLiteral("Cadrel.store"))));
    app::LibraryIndex index(&store);
    QNetworkAccessManager network;
    app::RemoteImageLoader loader(&network, dir.filePath(QStringLiteral("images")));
    core::APIClient api(core::APIClientConfig{QUrl("http://127.0.0.1:1/"), "macos", "CadrelTest/1.0", "1.0"});
    test::FakeSyncEngine sync;
    core::LocalWrites writes(store, sync);
    app::OutputEditingSession session(api, writes, network);

    // Ten characters past the threshold is enough to take the off-thread path.
    const qsizetype length = app::OutputView::kOffThreadCharacters + 10;
    // Blank text must end in the empty state and real text in a renderer. The repeated paragraph
    // is 31 characters with its two breaks, so length / 31 + 1 copies are longer than length.
    const struct {
        QString text;
        bool content;
    } cases[] = {
        {QString(length, u' '), false},
        {QStringLiteral("A paragraph of a long answer.\n\n").repeated(length / 31 + 1) +
             QStringLiteral("The end."),
         true},
    };
    qint64 id = 1;
    for (const auto& c : cases) {
        core::CachedPrompt::Attributes a;
        // Both cases share one store, so each prompt needs an id of its own.
        a.id = id++;
        a.title = QStringLiteral("Long output");
        a.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
        a.outputTypeRaw = QStringLiteral("markdown");
        // QJsonDocument writes only an array or object at the top, so the string is wrapped in an
        // array and the brackets are cut off: ["ab"] becomes "ab", still quoted and escaped.
        a.outputJSON = QString::fromUtf8(
            QJsonDocument(QJsonArray{c.text}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
        auto prompt = std::make_shared<core::CachedPrompt>(a);
        store.insert(prompt);
        store.save();

        app::SampleOutputView pane({app::OutputsServices{loader}, index, session}, prompt);
        app::OutputView* output = pane.outputView();
        // Nothing is read or built on the window's thread while it opens.
        EXPECT_TRUE(output->isReading());
        EXPECT_EQ(output->renderer(), nullptr);
        // Whether the text is blank is not known until the read ends, so the empty state must not
        // flash up meanwhile.
        EXPECT_TRUE(pane.emptyState()->isHidden());
        // Attaching the spy this late loses nothing: no events run between building the pane and
        // the wait.
        QSignalSpy read(output, &app::OutputView::contentRead);
        ASSERT_TRUE(read.wait(30000));
        EXPECT_EQ(output->hasContent(), c.content);
        EXPECT_EQ(pane.emptyState()->isHidden(), c.content);
        EXPECT_EQ(output->isHidden(), !c.content);
        auto* markdown = qobject_cast<app::MarkdownOutputView*>(output->renderer());
        EXPECT_EQ(markdown != nullptr, c.content);
        // The blank case has no renderer, so there is nothing further to check for it.
        if (markdown) {
            // A text this long is parsed on a worker thread too.
            ASSERT_TRUE(test::waitUntil([&] { return !markdown->isParsing(); }, 30000));
            ASSERT_FALSE(markdown->blocks().isEmpty());
            EXPECT_EQ(markdown->blocks().last().text(), QStringLiteral("The end."));
        }
    }
}
