/*
 * Gives import tests a real store in a temporary folder and the helpers to feed it and read it
 * back. exportOf() builds the bytes of an export, file() writes them next to the store, and
 * import() runs the importer on the paths until it is done. queuedTitles() then reads the store's
 * write ops, ready to be compared with titles().
 */
#pragma once

#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"
#include "core/transfer/LibraryImport.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeSyncEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace cadrel::test {

// A store on disk in its own folder, the local write path over a counting sync engine, and the
// importer: what every import test starts from.
class TransferFixture : public ::testing::Test {
protected:
    void SetUp() override { openStore(dir.filePath("Cadrel.store")); }

    // Can be called again to change stores: the importer and the write path go first because they
    // were built on the old one. The engine stays, so what it has counted carries over.
    void openStore(const QString& path) {
        importer.reset();
        writes.reset();
        store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::onDisk(path));
        writes = std::make_unique<core::LocalWrites>(*store, engine);
        importer = std::make_unique<core::LibraryImport>(*writes, engine);
    }

    // Replaces a file of the same name. The file is closed when f goes out of scope, so the bytes
    // are written out before the caller uses the path.
    QString file(const QString& name, const QByteArray& bytes) const {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    core::ImportResult import(const QStringList& paths, std::shared_ptr<core::ImportControl> control = {}) {
        return awaitTask(importer->importFiles(paths, std::move(control)));
    }

    // The titles of the queued creates, in queue order.
    QStringList queuedTitles() const {
        QStringList titles;
        // Ops are not filtered by kind: each adds one entry, an empty string if its payload has no
        // title.
        for (const core::WriteOpPtr& op : store->allWriteOps())
            titles.append(op->payload().value("title").toString());
        return titles;
    }

    // An export file of count prompts titled "P0", "P1", …; body gives each prompt's text.
    static QByteArray exportOf(int count, const std::function<QString(int)>& body = {}) {
        QJsonArray prompts;
        // Ids start at 1 and titles at 0, so "P0" has id 1; without body its text is "Body 0".
        for (int i = 0; i < count; ++i)
            prompts.append(QJsonObject{{"id", i + 1},
                                       {"title", QStringLiteral("P%1").arg(i)},
                                       {"createdAt", "2026-01-01T00:00:00Z"},
                                       {"prompt", body ? body(i) : QStringLiteral("Body %1").arg(i)},
                                       {"tags", QJsonArray{"t"}}});
        return QJsonDocument(QJsonObject{{"exportVersion", 1},
                                         {"exportedAt", "2026-01-01T00:00:00Z"},
                                         {"collections", QJsonArray{QJsonObject{{"id", 1}, {"name", "C"}}}},
                                         {"prompts", prompts}})
            .toJson();
    }

    // The end is left out: titles(2, 5) gives P2, P3 and P4, and the list is empty when from is
    // not below to.
    static QStringList titles(int from, int to) {
        QStringList list;
        for (int i = from; i < to; ++i)
            list.append(QStringLiteral("P%1").arg(i));
        return list;
    }

    // Declared first and so destroyed last: the folder is removed only after the store in it has
    // been closed.
    QTemporaryDir dir;
    FakeSyncEngine engine;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<core::LibraryImport> importer;
};

} // namespace cadrel::test
