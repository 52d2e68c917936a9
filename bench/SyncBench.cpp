// A full first pull of 5,000 prompts from the fake service on loopback, against the floor of
// 5,000 sequential GETs of the same records through the same client and network stack.
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

using namespace cadrel::core;
using cadrel::test::FakeService;

constexpr int promptCount = 5000;

struct World {
    FakeService service;
    FakeService::Account account;
    QList<qint64> ids;

    World() {
        account = service.addSignedInUser();
        const QString body = QStringLiteral("Write a thorough review of {{topic}}. ").repeated(30);
        for (int i = 0; i < promptCount; ++i) {
            ids.append(service.addPrompt(
                account.userId,
                QJsonObject{{"title", QStringLiteral("Prompt %1").arg(i)},
                            {"prompt", body},
                            {"description", QStringLiteral("A realistic description %1").arg(i)},
                            {"tags", QJsonArray{"review", "writing", QStringLiteral("t%1").arg(i % 50)}}}));
        }
    }

    std::unique_ptr<APIClient> client() const {
        return std::make_unique<APIClient>(
            APIClientConfig{service.baseUrl(), "macos", "CadrelBench/1.0", "1.0"}, nullptr,
            std::make_unique<cadrel::test::MemoryTokenStore>(account.token));
    }
};

World& world() {
    static World instance;
    return instance;
}

double floorSeconds(APIClient& api) {
    QElapsedTimer timer;
    timer.start();
    for (qint64 id : world().ids)
        benchmark::DoNotOptimize(QCoro::waitFor(api.getPrompt(id)));
    return timer.nsecsElapsed() / 1e9;
}

double pullSeconds(APIClient& api) {
    QTemporaryDir dir;
    LibraryStore store(LibraryStoreConfig::onDisk(dir.filePath(QStringLiteral("Cadrel.store"))));
    SyncCoordinator sync(&api, &store);
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(sync.pullDeltas());
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!sync.lastError().isNull() || store.allPrompts().size() != promptCount)
        qFatal("pull incomplete: %s", qPrintable(sync.lastError()));
    return seconds;
}

// Both measured in each iteration, so the ratio compares runs under the same conditions.
void BM_FirstPullVsSequentialGets(benchmark::State& state) {
    auto api = world().client();
    double pullTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        const double floor = floorSeconds(*api);
        const double pull = pullSeconds(*api);
        floorTotal += floor;
        pullTotal += pull;
        state.SetIterationTime(pull);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pull_ms"] = pullTotal / n * 1e3;
    state.counters["floor_ms"] = floorTotal / n * 1e3;
    state.counters["ratio"] = pullTotal / floorTotal;
}
BENCHMARK(BM_FirstPullVsSequentialGets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
