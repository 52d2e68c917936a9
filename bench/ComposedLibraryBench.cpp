// The library through the whole composed application (the service graph and the main window
// showing the library, offscreen), signed in against the fake service on loopback, on a realistic
// generated corpus:
// - a first pull, and in the same run its floor: the very requests the pull sent (same paths, same
//   headers, so the same compressed answers), replayed on a bare network access manager page after
//   page with the same number of record fetches in flight, nothing done with the answers;
// - one store change (one prompt saved, moving to the top of the list) while the library shows:
//   from the save until every view has followed it and the event loop has nothing left to do.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_ComposedLibraryBench
#include "app/common/LibraryIndex.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootServices.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ChangePull.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/FakeGlobalHotKey.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/RealisticCorpus.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "bench/ReplayRequest.h"
#include "bench/SignedInApplication.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace cadrel;

namespace {

using bench::drainEvents;
using bench::replayRequest;
using bench::SignedInApplication;
using bench::spinFor;
using bench::spinUntil;

// The pull's GETs in its order: each feed page alone, then the requests that followed it up to the
// next page, ChangePull::fetchWindow at a time.
double floorSeconds(const QUrl& base, const QList<test::FakeRequest>& recorded) {
    QNetworkAccessManager network;
    int inFlight = 0;
    const auto send = [&](const test::FakeRequest& r) {
        ++inFlight;
        QNetworkReply* reply = network.get(replayRequest(base, r));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &inFlight] {
            benchmark::DoNotOptimize(reply->readAll());
            reply->deleteLater();
            --inFlight;
        });
    };
    QElapsedTimer clock;
    clock.start();
    for (const test::FakeRequest& r : recorded) {
        if (r.method != "GET")
            continue;
        const bool page = r.path == "/api/sync/changes";
        if (page)
            spinUntil([&] { return inFlight == 0; }, "the floor's fetches");
        send(r);
        if (page)
            spinUntil([&] { return inFlight == 0; }, "the floor's page");
        else
            spinUntil([&] { return inFlight < core::ChangePull::fetchWindow; }, "a fetch slot");
    }
    spinUntil([&] { return inFlight == 0; }, "the floor's last fetches");
    return clock.nsecsElapsed() / 1e9;
}

// Both measured in each iteration, so the ratio compares runs under the same conditions.
// range(1): whether the service compresses its answers as the client accepts (it does; a real
// service does so out of process, so the plain run shows the application's own share better).
void BM_FirstPull(benchmark::State& state) {
    const int prompts = int(state.range(0));
    const bool compressed = state.range(1) != 0;
    double pullTotal = 0;
    double floorTotal = 0;
    qsizetype requests = 0;
    for (auto _ : state) {
        SignedInApplication composed;
        composed.service.setCompressesAnswers(compressed);
        core::SyncCoordinator& sync = *composed.services().sync();
        test::RealisticCorpus::seed(composed.service, composed.account.userId,
                                    test::RealisticCorpus::generate(prompts));
        composed.service.clearRequests();
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(sync.pullDeltas());
        drainEvents();
        const double pull = clock.nsecsElapsed() / 1e9;
        if (!sync.lastError().isNull() || composed.services().libraryStore()->allPrompts().size() != prompts)
            qFatal("pull incomplete: %s", qPrintable(sync.lastError()));
        spinFor(app::LibraryIndex::notifyIntervalMs * 2);
        const QList<test::FakeRequest> recorded = composed.service.requests();
        requests = recorded.size();
        const double floor = floorSeconds(composed.service.baseUrl(), recorded);
        pullTotal += pull;
        floorTotal += floor;
        state.SetIterationTime(pull);
    }
    const double n = double(state.iterations());
    state.counters["pull_ms"] = pullTotal / n * 1e3;
    state.counters["floor_ms"] = floorTotal / n * 1e3;
    state.counters["ratio"] = pullTotal / floorTotal;
    state.counters["requests"] = double(requests);
}
BENCHMARK(BM_FirstPull)
    ->ArgNames({"prompts", "compressed"})
    ->ArgsProduct({{5000, 20000}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_OneStoreChangeWhileTheLibraryShows(benchmark::State& state) {
    const int prompts = int(state.range(0));
    SignedInApplication composed([prompts](core::LibraryStore& store, qint64 userId) {
        test::RealisticCorpus::fill(store, test::RealisticCorpus::generate(prompts));
        // The library belongs to the signed-in user, so signing in keeps it.
        store.setMetadata(QString::number(userId), QStringLiteral("sync.ownerUserId"));
    });
    core::LibraryStore& store = *composed.services().libraryStore();
    const QList<core::CachedPromptPtr> live = store.allPrompts();
    if (live.size() < prompts / 2)
        qFatal("the library did not survive the sign-in");
    bool told = false;
    QObject::connect(&composed.services().libraryIndex(), &app::LibraryIndex::promptsChanged, composed.window,
                     [&told] { told = true; });
    int n = 0;
    double saveTotal = 0;
    double viewsTotal = 0;
    for (auto _ : state) {
        // Past the index's quiet interval, so the change is told at once.
        spinFor(app::LibraryIndex::notifyIntervalMs + 50);
        const core::CachedPromptPtr prompt = live.at(live.size() / 2 + n % 7);
        told = false;
        QElapsedTimer clock;
        clock.start();
        prompt->setTitle(QStringLiteral("Edited %1").arg(++n));
        prompt->setLocalModifiedAt(QDateTime::currentDateTimeUtc());
        store.save();
        const qint64 saved = clock.nsecsElapsed();
        while (!told)
            QApplication::processEvents(QEventLoop::AllEvents);
        drainEvents();
        const qint64 total = clock.nsecsElapsed();
        saveTotal += saved;
        viewsTotal += total - saved;
        state.SetIterationTime(total / 1e9);
    }
    const double perIteration = 1e6 * double(state.iterations());
    // The save itself (SQL, the commit's sync to disk and what the store's signal runs at once)
    // and what the views do afterwards, until the event loop is idle.
    state.counters["save_ms"] = saveTotal / perIteration;
    state.counters["views_ms"] = viewsTotal / perIteration;
    state.counters["prompts"] = prompts;
}
BENCHMARK(BM_OneStoreChangeWhileTheLibraryShows)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
