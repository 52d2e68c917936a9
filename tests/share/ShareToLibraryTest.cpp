#include "core/sync/SyncCoordinator.h"
#include "share-extension/ShareCommandLine.h"
#include "share-extension/ShareExtensionContext.h"
#include "share-extension/ShareSheetModel.h"
#include "share-extension/SharedTextReader.h"
#include "tests/share/ShareServiceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/SignedInClient.h"
#include "tests/support/TemporaryStore.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace cadrel;
using namespace cadrel::app;

namespace {

// A text file of `bytes` of prose: a megabyte of words drawn at random, in lines, written again and
// again. The answers compress like prose (a repeat lies further back than compression looks), and
// the file is quick to make under the sanitizers.
QString writeText(const QTemporaryDir& dir, qint64 bytes) {
    const QString path = dir.filePath(QStringLiteral("shared.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const QList<QByteArray> words =
        QByteArray("the a of to and in for with on as by from that this prompt write "
                   "explain review code output model answer step detail clear "
                   "concise example format table list reason because however")
            .split(' ');
    QRandomGenerator random(48);
    QByteArray prose;
    while (prose.size() < 1024 * 1024) {
        for (int i = 0, n = int(random.bounded(6, 16)); i < n; ++i)
            prose += words.at(int(random.bounded(words.size()))) + ' ';
        prose += '\n';
    }
    for (qint64 written = 0; written < bytes;) {
        const qint64 take = std::min<qint64>(prose.size(), bytes - written);
        file.write(prose.constData(), take);
        written += take;
    }
    return path;
}

} // namespace

// A text larger than an answer holding a page of records may be, but within what a prompt may
// hold: shared from a file by the share program, saved on the service over HTTP, and
// brought into the application's library by the sync engine's pull, with no error left behind.
TEST(ShareToLibrary, ALargeSharedTextReachesTheLibrary) {
    constexpr qint64 bytes = 40 * 1024 * 1024;
    test::ShareServiceFixture f;
    QTemporaryDir dir;
    const QString path = writeText(dir, bytes);
    {
        // The program's path from its command line to the saved draft; the sheet's text view,
        // which would lay out 40 MB of text, is left out.
        ShareExtensionContext context;
        context.loadInputItems(
            ShareCommandLine::parse({QStringLiteral("CadrelShareExtension"), path}, true).items);
        ASSERT_TRUE(context.warnings().isEmpty()) << context.warnings().join(", ").toStdString();
        const SharedTextReader::Result shared = test::awaitTask(SharedTextReader::read(context.inputItems()));
        ASSERT_TRUE(shared.text) << shared.problem.value_or(QString()).toStdString();
        ShareSheetModel model(f.services());
        model.setInitialText(*shared.text);
        test::awaitTask(model.save());
        ASSERT_TRUE(model.isSaved()) << model.error().value_or(QString()).toStdString();
    }

    test::TemporaryStore location;
    auto store = location.open();
    auto api = test::signedInClient(f.service, f.account.token);
    core::SyncCoordinator sync(api.get(), store.get());
    ASSERT_TRUE(cadrel::test::awaitTask(sync.prepareForUser(f.account.userId)));
    QCoro::waitFor(sync.pullDeltas());
    EXPECT_TRUE(sync.lastError().isEmpty()) << sync.lastError().toStdString();
    const QList<core::CachedPromptPtr> prompts = store->allPrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.first()->isDraft());
    EXPECT_EQ(prompts.first()->promptTextUtf8().size(), bytes);
}
