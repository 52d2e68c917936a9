// How long a saved edit may be lost to a crash of the machine. BM_CommitToDisk: an edit of one
// prompt's title saved through LocalWrites (one commit), timed from the commit's return until the
// store reports it on the disk (LibraryStore::committedToDisk()). BM_BareSync: the same edit written
// to the same file by a plain SQLite connection that does not sync, then one fdatasync of the log,
// timed alone: the floor. Each idle (load 0) and while the application is busy (load 1): an import
// of 5,000 prompts runs again and again through the real sync engine into the fake service on
// loopback, committing to the same store, and a large markdown output (some 4 MB) is parsed over
// and over by as many tasks as the shared pool has threads, each queued again when it ends (as the
// output views parse on a worker), so every other task of the pool waits behind a parse. The edits
// come at random moments, a few milliseconds apart. The store lives in the current folder (a
// temporary folder may be in memory, where a sync costs nothing): run it from the build folder.
// Run: build/bench/bench_DiskSyncBench
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/models/Prompt.h"
#include "core/output/MarkdownParser.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "core/transfer/LibraryImport.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/RealisticCorpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace cadrel::core;
using cadrel::test::FakeService;

constexpr int kLibrarySize = 2000;
constexpr int kImportSize = 5000;

QTemporaryDir& folder() {
    static QTemporaryDir dir(QDir::current().filePath(QStringLiteral("disk-sync-bench-XXXXXX")));
    return dir;
}

QString writeExport() {
    const QString path = folder().filePath(QStringLiteral("export.json"));
    if (QFile::exists(path))
        return path;
    QJsonArray prompts;
    const auto corpus = cadrel::test::RealisticCorpus::generate(kImportSize);
    for (int i = 0; i < kImportSize; ++i) {
        const auto& source = corpus[size_t(i)];
        prompts.append(QJsonObject{{"id", i + 1},
                                   {"title", source.title},
                                   {"description", source.description},
                                   {"prompt", source.body},
                                   {"tags", QJsonArray::fromStringList(source.tags)},
                                   {"createdAt", "2026-01-01T00:00:00Z"}});
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(QJsonDocument(QJsonObject{{"collections", QJsonArray()},
                                         {"exportVersion", 1},
                                         {"exportedAt", "2026-01-01T00:00:00Z"},
                                         {"prompts", prompts}})
                   .toJson(QJsonDocument::Compact));
    return path;
}

QString markdownOutput() {
    QString text;
    for (int i = 0; text.size() < 4 * 1024 * 1024; ++i)
        text +=
            QStringLiteral("## Section %1\n\nSome **bold** words, `code`, a [link](https://example.com/%1) "
                           "and *emphasis* in a paragraph that runs on for a while.\n\n- one\n- two\n"
                           "  - nested\n\n```cpp\nint x = %1;\n```\n\n| a | b |\n|---|---|\n| %1 | x |\n\n")
                .arg(i);
    return text;
}

// A store of kLibrarySize prompts, each with a title the edits change.
std::unique_ptr<LibraryStore> freshStore() {
    const QString path = folder().filePath(QStringLiteral("DiskSync.store"));
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    auto store = std::make_unique<LibraryStore>(LibraryStoreConfig::onDisk(path));
    const auto corpus = cadrel::test::RealisticCorpus::generate(kLibrarySize);
    store->transaction([&] {
        for (int i = 0; i < kLibrarySize; ++i) {
            const auto& source = corpus[size_t(i)];
            const QJsonObject record{{"id", i + 1},
                                     {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {"title", source.title},
                                     {"prompt", source.body},
                                     {"createdAt", "2026-01-01T00:00:00Z"},
                                     {"updatedAt", "2026-01-01T00:00:00Z"}};
            store->upsertFromServer(*Prompt::fromJson(record));
        }
    });
    QFuture<void> synced = store->committedToDisk();
    synced.waitForFinished();
    return store;
}

// The application at work beside the edits: imports one after another, and the pool's threads
// parsing a large markdown output.
class Load {
public:
    explicit Load(LibraryStore& store) : m_store(store) {
        m_api = std::make_unique<APIClient>(
            APIClientConfig{m_service.baseUrl(), "macos", "CadrelBench/1.0", "1.0"}, nullptr,
            std::make_unique<cadrel::test::MemoryTokenStore>(m_account.token));
        m_sync = std::make_unique<SyncCoordinator>(m_api.get(), &m_store);
        m_writes = std::make_unique<LocalWrites>(m_store, *m_sync);
        m_import = std::make_unique<LibraryImport>(*m_writes, *m_sync);
        m_imports = importAgainAndAgain(writeExport());
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
            parse();
    }
    ~Load() {
        m_stopping = true;
        m_control->cancelled = true;
        QCoro::waitFor(std::move(*m_imports));
        QThreadPool::globalInstance()->waitForDone();
    }

    LocalWrites& writes() { return *m_writes; }
    int importsDone() const { return m_importsDone; }
    int parsesDone() const { return m_parsesDone.load(); }

private:
    // Each task is named before it is awaited: GCC 12 mishandles temporaries in a co_await operand.
    QCoro::Task<> importAgainAndAgain(QString path) {
        const QStringList paths{path};
        while (!m_stopping) {
            m_control = std::make_shared<ImportControl>();
            QCoro::Task<ImportResult> run = m_import->importFiles(paths, m_control);
            co_await std::move(run);
            ++m_importsDone;
        }
    }

    void parse() {
        if (m_stopping)
            return;
        QThreadPool::globalInstance()->start([this] {
            benchmark::DoNotOptimize(MarkdownParser::parseBlocks(m_markdown));
            ++m_parsesDone;
            parse();
        });
    }

    LibraryStore& m_store;
    FakeService m_service;
    FakeService::Account m_account = m_service.addSignedInUser();
    std::unique_ptr<APIClient> m_api;
    std::unique_ptr<SyncCoordinator> m_sync;
    std::unique_ptr<LocalWrites> m_writes;
    std::unique_ptr<LibraryImport> m_import;
    std::shared_ptr<ImportControl> m_control = std::make_shared<ImportControl>();
    std::optional<QCoro::Task<>> m_imports;
    const QString m_markdown = markdownOutput();
    std::atomic<bool> m_stopping = false;
    int m_importsDone = 0;
    std::atomic<int> m_parsesDone = 0;
};

// Lets the event loop run (the import goes on) for a random few milliseconds, so the edits fall
// at any point of the syncs the import's commits keep starting.
void pause(bool loaded) {
    const int ms = int(QRandomGenerator::global()->bounded(2, 12));
    if (!loaded) {
        usleep(useconds_t(ms) * 1000);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void report(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double share) {
        return ms[std::min(ms.size() - 1, size_t(share * double(ms.size())))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
}

QString editedTitle(int round) {
    return QStringLiteral("Edited title, round %1").arg(round);
}

void BM_CommitToDisk(benchmark::State& state) {
    const bool loaded = state.range(0) != 0;
    auto store = freshStore();
    cadrel::test::FakeSyncEngine idleEngine;
    std::optional<LocalWrites> idleWrites;
    std::unique_ptr<Load> load;
    if (loaded)
        load = std::make_unique<Load>(*store);
    else
        idleWrites.emplace(*store, idleEngine);
    LocalWrites& writes = loaded ? load->writes() : *idleWrites;
    std::vector<double> ms;
    int round = 0;
    for (auto _ : state) {
        pause(loaded);
        const CachedPromptPtr prompt = store->prompt(qint64(1 + round % kLibrarySize));
        PromptEdit edit;
        edit.title = editedTitle(++round);
        if (!writes.updatePrompt(prompt, edit))
            qFatal("the edit was not saved");
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        // Timed on the thread that finishes the sync, not when this loop next looks.
        auto onDisk = std::make_shared<std::atomic<qint64>>(-1);
        QFuture<void> synced = store->committedToDisk().then(
            QtFuture::Launch::Sync, [sinceCommit, onDisk] { *onDisk = sinceCommit.nsecsElapsed(); });
        if (loaded) {
            QEventLoop loop;
            QFutureWatcher<void> watcher;
            QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
            watcher.setFuture(synced);
            if (!synced.isFinished())
                loop.exec();
        }
        synced.waitForFinished();
        ms.push_back(double(onDisk->load()) / 1e6);
        state.SetIterationTime(double(onDisk->load()) / 1e9);
    }
    report(state, ms);
    if (load) {
        state.counters["imports"] = load->importsDone();
        state.counters["parses"] = load->parsesDone();
    }
}
BENCHMARK(BM_CommitToDisk)->Arg(0)->Arg(1)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareSync(benchmark::State& state) {
    const bool loaded = state.range(0) != 0;
    auto store = freshStore();
    std::unique_ptr<Load> load;
    if (loaded)
        load = std::make_unique<Load>(*store);
    const QByteArray path = store->config().storage.filePath.toLocal8Bit();
    sqlite3* plain = nullptr;
    if (sqlite3_open_v2(path.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open the store file");
    // Writes the log and leaves it to the timed sync below: no sync at commit, no fold.
    sqlite3_busy_timeout(plain, 10000);
    sqlite3_exec(plain, "PRAGMA synchronous = OFF; PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(plain, "UPDATE CachedPrompt SET title = ? WHERE id = ?", -1, &update, nullptr);
    const QByteArray log = path + "-wal";
    std::vector<double> ms;
    int round = 0;
    for (auto _ : state) {
        pause(loaded);
        const QByteArray title = editedTitle(++round).toUtf8();
        sqlite3_bind_text(update, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, 1 + round % kLibrarySize);
        if (sqlite3_step(update) != SQLITE_DONE)
            qFatal("the plain edit failed: %s", sqlite3_errmsg(plain));
        sqlite3_reset(update);
        QElapsedTimer timer;
        timer.start();
        const int fd = ::open(log.constData(), O_RDONLY | O_CLOEXEC);
        ::fdatasync(fd);
        ::close(fd);
        const qint64 ns = timer.nsecsElapsed();
        ms.push_back(double(ns) / 1e6);
        state.SetIterationTime(double(ns) / 1e9);
    }
    sqlite3_finalize(update);
    sqlite3_close(plain);
    report(state, ms);
}
BENCHMARK(BM_BareSync)->Arg(0)->Arg(1)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
