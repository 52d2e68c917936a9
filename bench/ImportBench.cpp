// Importing a library export. BM_ImportVsReplay: a 20,000-prompt export (5,000 for a quicker look;
// pick one with --benchmark_filter) imported through the real sync engine into the fake service on
// loopback, against the floor of the same work done plainly (the whole file parsed at once, its operations
// stored in one SQLite transaction, and the same POSTs sent one after another through the same client), each
// against a fresh service, three times over. The import runs in a process of its own (the service stays
// in this one), so its peak memory is the import's alone. BM_AttackFiles: a 100,000-prompt and a 200 MB
// export queued (no service), with the longest the event loop waited for its next turn; peak memory is the
// high-water mark, reset (freed memory handed back first) before each measured import, and its growth over
// what the process held at that reset.
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "core/transfer/LibraryImport.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/RealisticCorpus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

using namespace cadrel::core;
using cadrel::test::FakeService;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Writes an export of count prompts streamed to disk (the generator never holds the whole file);
// bodyBytes 0 takes the realistic corpus' 1-4 KB bodies.
QString writeExport(const QString& name, int count, int bodyBytes = 0) {
    const QString path = folder().filePath(name);
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(R"({"collections":[],"exportVersion":1,"exportedAt":"2026-01-01T00:00:00Z","prompts":[)");
    const auto corpus = cadrel::test::RealisticCorpus::generate(std::min(count, 5000));
    const QString filler = QStringLiteral("Explain the \"edge cases\" of {{topic}} step by step. ");
    for (int i = 0; i < count; ++i) {
        const auto& source = corpus[size_t(i) % corpus.size()];
        const QString body =
            bodyBytes > 0 ? filler.repeated(bodyBytes / int(filler.size()) + 1) : source.body;
        const QJsonObject prompt{{"id", i + 1},
                                 {"title", source.title},
                                 {"description", source.description},
                                 {"prompt", body},
                                 {"tags", QJsonArray::fromStringList(source.tags)},
                                 {"createdAt", "2026-01-01T00:00:00Z"}};
        if (i > 0)
            file.write(",");
        file.write(QJsonDocument(prompt).toJson(QJsonDocument::Compact));
    }
    file.write("]}");
    return path;
}

// A figure of /proc/self/status in kB ("VmHWM:", "VmRSS:").
qint64 statusKilobytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

qint64 peakKilobytes() {
    return statusKilobytes("VmHWM:");
}

void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Service {
    FakeService service;
    FakeService::Account account = service.addSignedInUser();

    std::unique_ptr<APIClient> client() const {
        return std::make_unique<APIClient>(
            APIClientConfig{service.baseUrl(), "macos", "CadrelBench/1.0", "1.0"}, nullptr,
            std::make_unique<cadrel::test::MemoryTokenStore>(account.token));
    }
};

std::unique_ptr<LibraryStore> freshStore(const QString& name) {
    const QString path = folder().filePath(name);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    return std::make_unique<LibraryStore>(LibraryStoreConfig::onDisk(path));
}

// The floor: the whole file parsed at once, one transaction, the same POSTs one after another.
double replaySeconds(APIClient& api, const QString& path, int count) {
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).object().value("prompts").toArray();
    QList<QJsonObject> payloads;
    for (const QJsonValue& entry : entries)
        payloads.append(Prompt::fromJson(entry)->fullPayload());
    auto store = freshStore(QStringLiteral("Replay.store"));
    store->transaction([&] {
        for (const QJsonObject& payload : payloads)
            store->insert(std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::promptCreate,
                                                    std::nullopt, payload, std::nullopt));
    });
    for (const QJsonObject& payload : std::as_const(payloads))
        benchmark::DoNotOptimize(QCoro::waitFor(api.createPrompt(payload)));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (payloads.size() != count)
        qFatal("replay read %lld prompts", qlonglong(payloads.size()));
    return seconds;
}

// `bench_ImportBench --import <service> <token> <export> <store>`: imports the export into a new
// store through the real sync engine until everything is sent, then prints how long it took, how
// many prompts were imported and are in the store, how many operations are still owed and the
// process's peak memory.
int runImport(int argc, char** argv) {
    QCoreApplication qt(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6)
        qFatal("usage: --import <service> <token> <export> <store>");
    APIClient api(APIClientConfig{QUrl(args[2]), "macos", "CadrelBench/1.0", "1.0"}, nullptr,
                  std::make_unique<cadrel::test::MemoryTokenStore>(args[3]));
    LibraryStore store(LibraryStoreConfig::onDisk(args[5]));
    SyncCoordinator sync(&api, &store);
    LocalWrites writes(store, sync);
    LibraryImport importer(writes, sync);
    QElapsedTimer timer;
    timer.start();
    const ImportResult result = QCoro::waitFor(importer.importFiles({args[4]}));
    const qint64 ns = timer.nsecsElapsed();
    if (!sync.lastError().isNull())
        qWarning("import: %s", qPrintable(sync.lastError()));
    QTextStream(stdout) << "import_ns " << ns << "\nimported " << result.imported << "\nstored "
                        << store.allPrompts().size() << "\nowed " << store.pendingWriteOps().size()
                        << "\npeak_kb " << peakKilobytes() << "\n";
    return 0;
}

struct ImportRun {
    double seconds = 0;
    qint64 peakKb = 0;
};

ImportRun importInItsOwnProcess(const Service& world, const QString& path, int count) {
    const QString storePath = folder().filePath(QStringLiteral("Import.store"));
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(storePath + suffix);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--import"), world.service.baseUrl().toString(), world.account.token, path,
                   storePath});
    // The service answers from this process's threads; the event loop need not turn for it.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("the import's process failed");
    QHash<QByteArray, qint64> values;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            values.insert(fields[0], fields[1].toLongLong());
    }
    if (values.value("imported") != count || values.value("stored") != count || values.value("owed") != 0)
        qFatal("import incomplete: %lld imported, %lld stored, %lld owed", values.value("imported"),
               values.value("stored"), values.value("owed"));
    return {double(values.value("import_ns")) / 1e9, values.value("peak_kb")};
}

// Both measured in each iteration, so a ratio compares runs under the same conditions; which goes
// first alternates, and the ratio reported is the median of the iterations' (the machine's speed
// drifts by more than the difference measured over the minute a pair takes).
void BM_ImportVsReplay(benchmark::State& state) {
    const int count = int(state.range(0));
    const QString path = writeExport(QStringLiteral("export-%1.json").arg(count), count);
    double importTotal = 0;
    double replayTotal = 0;
    std::vector<double> ratios;
    qint64 peak = 0;
    for (auto _ : state) {
        // Each against a service of its own, so neither meets a library the other filled.
        const auto replay = [&] {
            const Service world;
            return replaySeconds(*world.client(), path, count);
        };
        const auto import = [&] {
            const Service world;
            return importInItsOwnProcess(world, path, count);
        };
        double replayed = 0;
        ImportRun imported;
        if (ratios.size() % 2 == 0) {
            replayed = replay();
            imported = import();
        } else {
            imported = import();
            replayed = replay();
        }
        replayTotal += replayed;
        importTotal += imported.seconds;
        ratios.push_back(imported.seconds / replayed);
        peak = std::max(peak, imported.peakKb);
        state.SetIterationTime(imported.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    std::sort(ratios.begin(), ratios.end());
    state.counters["import_s"] = importTotal / n;
    state.counters["replay_s"] = replayTotal / n;
    state.counters["ratio"] = ratios.size() % 2 == 1
                                  ? ratios[ratios.size() / 2]
                                  : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
    state.counters["peak_MB"] = double(peak) / 1024;
    state.counters["file_MB"] = double(QFile(path).size()) / (1024 * 1024);
}
BENCHMARK(BM_ImportVsReplay)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

// Queueing only (the service is not involved): how long, how much memory, and the longest gap
// between two turns of the event loop while the import ran.
void BM_AttackFiles(benchmark::State& state) {
    const int count = int(state.range(0));
    const int bodyBytes = int(state.range(1));
    const QString path =
        writeExport(QStringLiteral("attack-%1-%2.json").arg(count).arg(bodyBytes), count, bodyBytes);
    cadrel::test::FakeSyncEngine engine;
    qint64 peak = 0;
    qint64 peakGrowth = 0;
    qint64 longestStallNs = 0;
    for (auto _ : state) {
        auto store = freshStore(QStringLiteral("Attack.store"));
        LocalWrites writes(*store, engine);
        LibraryImport importer(writes, engine);
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStallNs = std::max(longestStallNs, sinceTurn.nsecsElapsed());
            sinceTurn.restart();
        });
        ticker.start(0);
        malloc_trim(0);
        resetPeak();
        // What the process holds already (the services of a bench run before this one leave
        // memory their threads do not hand back) is not the import's.
        const qint64 before = statusKilobytes("VmRSS:");
        // Handing the freed memory back takes the bench itself a while; the import's steps are
        // counted from here.
        sinceTurn.restart();
        QElapsedTimer timer;
        timer.start();
        const ImportResult result = QCoro::waitFor(importer.importFiles({path}));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        peak = std::max(peak, peakKilobytes());
        peakGrowth = std::max(peakGrowth, peakKilobytes() - before);
        if (result.imported != count)
            qFatal("attack import: %d of %d imported: %s", result.imported, count,
                   qPrintable(result.errors.join(QStringLiteral("; "))));
    }
    state.counters["prompts"] = count;
    state.counters["file_MB"] = double(QFile(path).size()) / (1024 * 1024);
    state.counters["peak_MB"] = double(peak) / 1024;
    state.counters["peak_growth_MB"] = double(peakGrowth) / 1024;
    state.counters["longest_stall_ms"] = double(longestStallNs) / 1e6;
}
BENCHMARK(BM_AttackFiles)
    ->Args({100000, 0})
    ->Args({20000, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--import") == 0)
        return runImport(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
