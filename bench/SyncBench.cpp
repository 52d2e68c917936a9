// The first pull of a realistic library (5,000, 20,000 and 50,000 prompts) from the fake service on
// loopback, through the composed application (service graph and main window, offscreen) running
// in a process of its own, so its memory is its own and not the service's. In the same run:
// - the floor: the very GETs the pull sent (feed pages and record fetches, same paths and
//   headers), replayed one after another on a bare network access manager, answers read and
//   dropped;
// - the resident memory of the application once the pull has ended and the views have followed
//   it, and as anchor that of the application started again over the store the pull left.
// Answers are sent uncompressed: the service's in-process compression would otherwise weigh on
// both sides more than anything the application does.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_SyncBench
#include "app/common/LibraryIndex.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootServices.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/FakeGlobalHotKey.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/RealisticCorpus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "bench/ReplayRequest.h"
#include "bench/SignedInApplication.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

using namespace cadrel;

namespace {

using bench::drainEvents;
using bench::replayRequest;
using bench::spinFor;
using bench::spinUntil;

// What the application does shortly after a start or a pull (the Quick Panel's preparation at
// 1.5 s, the index's last notifications) is over by then.
constexpr int kQuietMs = 2500;

qint64 residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// ---- the application's process ----

// `bench_SyncBench --application <service> <token> <store folder>`: starts the application signed in
// over the store in that folder, lets the main window's first pull run, and prints how long the
// pull took, how many prompts the store holds and the resident memory once things are quiet.
int runApplication(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toUtf8());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    QApplication qt(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        qFatal("usage: --application <service> <token> <store folder>");
    qputenv("CRAPIBaseURL", args[2].toUtf8());
    const QString token = args[3];
    app::UserDefaults defaults(home.filePath(QStringLiteral("prefs.json")));
    app::RootServicesOptions options;
    options.defaults = &defaults;
    options.storeLocations = QList<core::LibraryStoreConfig>{
        core::LibraryStoreConfig::onDisk(QDir(args[4]).filePath(QStringLiteral("Cadrel.store")))};
    options.makeHotKey = [] { return std::make_unique<test::FakeGlobalHotKey>(); };
    options.makeTokenStore = [token] { return std::make_unique<test::MemoryTokenStore>(token); };
    auto application = std::make_unique<app::CadrelMacApp>(std::move(options));
    app::RootServices& services = *application->services();
    QCoro::waitFor(services.auth()->bootstrap());
    if (!services.auth()->isAuthenticated())
        qFatal("the bench user is not signed in");

    core::SyncCoordinator& sync = *services.sync();
    QElapsedTimer clock;
    qint64 pullNs = -1;
    QObject::connect(&sync, &core::SyncEngine::isPullingChanged, &sync, [&](bool pulling) {
        if (pulling)
            clock.start();
        else if (pullNs < 0)
            pullNs = clock.nsecsElapsed();
    });
    app::MainWindow* window = application->openMainWindow();
    window->resize(1280, 800);
    spinUntil([&] { return pullNs >= 0; }, "the first pull");
    if (!sync.lastError().isNull())
        qFatal("pull failed: %s", qPrintable(sync.lastError()));
    services.libraryIndex().awaitFoldedTexts();
    spinFor(kQuietMs);
    drainEvents();
    QTextStream(stdout) << "pull_ns " << pullNs << "\nprompts "
                        << services.libraryStore()->allPrompts().size() << "\nrss_kb " << residentKilobytes()
                        << "\n";
    return 0;
}

// ---- the measuring process ----

struct ApplicationRun {
    double pullSeconds = 0;
    qint64 prompts = 0;
    qint64 residentKb = 0;
};

ApplicationRun runApplicationProcess(const test::FakeService& service, const QString& token,
                                     const QString& storeFolder) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--application"), service.baseUrl().toString(), token, storeFolder});
    // The service answers from this process's threads; the event loop need not turn for it.
    if (!process.waitForFinished(bench::kWaitMs) || process.exitCode() != 0)
        qFatal("the application's process failed");
    std::map<QByteArray, qint64> values;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            values[fields[0]] = fields[1].toLongLong();
    }
    return {double(values["pull_ns"]) / 1e9, values["prompts"], values["rss_kb"]};
}

// The pull's GETs one after another, each answer read whole before the next request goes.
double floorSeconds(const QUrl& base, const QList<test::FakeRequest>& recorded) {
    QNetworkAccessManager network;
    QElapsedTimer clock;
    clock.start();
    for (const test::FakeRequest& r : recorded) {
        if (r.method != "GET" || r.path.startsWith("/api/auth"))
            continue;
        QNetworkReply* reply = network.get(replayRequest(base, r));
        spinUntil([reply] { return reply->isFinished(); }, "a replayed request");
        benchmark::DoNotOptimize(reply->readAll());
        delete reply;
    }
    return clock.nsecsElapsed() / 1e9;
}

void BM_FirstPull(benchmark::State& state) {
    const int prompts = int(state.range(0));
    test::FakeService service;
    service.setCompressesAnswers(false);
    const test::FakeService::Account account = service.addSignedInUser();
    test::RealisticCorpus::seed(service, account.userId, test::RealisticCorpus::generate(prompts));
    ApplicationRun pulled;
    ApplicationRun started;
    double floor = 0;
    for (auto _ : state) {
        QTemporaryDir storeFolder;
        service.clearRequests();
        pulled = runApplicationProcess(service, account.token, storeFolder.path());
        if (pulled.prompts != prompts)
            qFatal("pull incomplete: %lld of %d prompts", pulled.prompts, prompts);
        floor = floorSeconds(service.baseUrl(), service.requests());
        started = runApplicationProcess(service, account.token, storeFolder.path());
        state.SetIterationTime(pulled.pullSeconds);
    }
    state.counters["pull_ms"] = pulled.pullSeconds * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = pulled.pullSeconds / floor;
    // Constant across sizes when the pull grows with the library.
    state.counters["pull_us_per_prompt"] = pulled.pullSeconds * 1e6 / prompts;
    state.counters["floor_us_per_prompt"] = floor * 1e6 / prompts;
    state.counters["rss_after_pull_MB"] = double(pulled.residentKb) / 1024;
    state.counters["rss_after_start_MB"] = double(started.residentKb) / 1024;
}
BENCHMARK(BM_FirstPull)
    ->ArgName("prompts")
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--application") == 0)
        return runApplication(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
