// Selecting a prompt whose body is 1 MB: the detail view shows it (text set, placeholders marked,
// first paint). Target: under 100 ms per selection. Refreshing the same prompt (a store change
// that leaves its text alone) must not mark the text again.
#include "app/common/PromptCopier.h"
#include "app/detail/DetailPlugins.h"
#include "app/detail/DetailServices.h"
#include "app/detail/DetailSession.h"
#include "app/detail/PromptDetailView.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ConflictResolver.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/MemoryTokenStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace cadrel;

constexpr qsizetype kBodyBytes = 1024 * 1024;

QString megabyteBody(int seed) {
    const QString line =
        QStringLiteral("Review the {{language}} diff line by line and list every risky change %1.\n");
    QString body;
    body.reserve(kBodyBytes + line.size());
    for (int i = 0; body.size() < kBodyBytes; ++i)
        body += line.arg(seed * 100000 + i);
    return body;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::APIClient> api;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<app::UserDefaults> defaults;
    std::unique_ptr<app::AppSettings> settings;
    QNetworkAccessManager network;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<app::PromptCopier> copier;
    std::unique_ptr<core::ConflictResolver> conflicts;
    std::unique_ptr<app::DetailSession> session;
    app::DetailPlugins plugins;

    Fixture() {
        store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::inMemory());
        store->transaction([&] {
            for (int id = 1; id <= 2; ++id) {
                core::CachedPrompt::Attributes a;
                a.id = id;
                a.title = QStringLiteral("Large prompt %1").arg(id);
                a.promptText = megabyteBody(id);
                a.createdAt = QStringLiteral("2026-01-02T03:04:05Z");
                store->insert(std::make_shared<core::CachedPrompt>(a));
            }
        });
        const core::APIClientConfig config{QUrl("http://127.0.0.1:1"), "macos", "CadrelBench/1.0", "1.0"};
        api = std::make_unique<core::APIClient>(config, &network, std::make_unique<test::MemoryTokenStore>());
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        defaults = std::make_unique<app::UserDefaults>(dir.filePath("defaults.json"));
        defaults->setString(app::SettingsKeys::faviconServiceURL, QString());
        settings = std::make_unique<app::AppSettings>(*defaults);
        writes = std::make_unique<core::LocalWrites>(*store, *sync);
        copier = std::make_unique<app::PromptCopier>(*store, [](qint64) {});
        conflicts = std::make_unique<core::ConflictResolver>(*api, *writes, *sync);
        session =
            std::make_unique<app::DetailSession>(*store, *sync, *writes, *api, *conflicts, *copier, network);
    }
    app::DetailServices services() { return {*store, *sync, *settings, *session, plugins}; }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// Lets the view finish what it does after the first paint (marking the rest of a long text).
void finishIdleWork(benchmark::State& state) {
    state.PauseTiming();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    state.ResumeTiming();
}

// The library switches its detail column to another large prompt.
void BM_SelectLargePrompt(benchmark::State& state) {
    Fixture& f = fixture();
    app::PromptDetailView view(f.services(), f.store->prompt(1));
    view.resize(900, 800);
    view.show();
    settle();
    qint64 next = 2;
    for (auto _ : state) {
        view.setPrompt(f.store->prompt(next));
        view.repaint();
        next = next == 1 ? 2 : 1;
        finishIdleWork(state);
    }
    state.counters["bodyBytes"] = double(kBodyBytes);
}
BENCHMARK(BM_SelectLargePrompt)->Unit(benchmark::kMillisecond)->Iterations(10);

// A new detail view (the prompt's own window, or the first selection) up to its first paint.
void BM_OpenLargePrompt(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        app::PromptDetailView view(f.services(), f.store->prompt(1));
        view.resize(900, 800);
        view.show();
        view.repaint();
        finishIdleWork(state);
    }
}
BENCHMARK(BM_OpenLargePrompt)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same prompt shown again (a store change to another field): the text is not marked again.
void BM_RefreshSameLargePrompt(benchmark::State& state) {
    Fixture& f = fixture();
    app::PromptDetailView view(f.services(), f.store->prompt(1));
    view.resize(900, 800);
    view.show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (auto _ : state) {
        view.setPrompt(f.store->prompt(1));
        view.repaint();
        settle();
    }
}
BENCHMARK(BM_RefreshSameLargePrompt)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
