// The library window's visible list over a realistic library (1-4 KB bodies over a few thousand
// words, 0-5 tags; tests/support/RealisticCorpus) of 5,000, 20,000 and 50,000 prompts: per
// keystroke, typing a word and deleting it again, through the pipeline alone and through the
// composed window (pipeline, list model update, list layout and paint, offscreen); and one store
// change while browsing. Targets: a keystroke with the list under 16 ms at 20,000 prompts and
// under 40 ms at 50,000, backspace included; one store change under 4 ms.
#include "bench/ComposedLibraryWindow.h"
#include "bench/TypingScript.h"

#include "app/library-model/LibraryWindowState.h"
#include "tests/support/RealisticCorpus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

namespace {

using namespace cadrel;

struct Library {
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<app::LibraryIndex> queries;
    std::unique_ptr<app::LibraryWindowState> state;
};

// One library per size, made on first use and dropped before the application object goes.
std::map<int, std::unique_ptr<Library>>& libraries() {
    static std::map<int, std::unique_ptr<Library>> made;
    return made;
}

Library& library(int prompts) {
    std::unique_ptr<Library>& lib = libraries()[prompts];
    if (!lib) {
        lib = std::make_unique<Library>();
        lib->store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::inMemory());
        test::RealisticCorpus::fill(*lib->store, test::RealisticCorpus::generate(prompts, 42));
        lib->queries = std::make_unique<app::LibraryIndex>(lib->store.get());
        lib->state = std::make_unique<app::LibraryWindowState>(lib->queries.get());
        lib->state->visiblePrompts();
    }
    return *lib;
}

// A word typed one key at a time, a space and the start of a second word, then all of it deleted
// again one key at a time: every query the search field sees along the way, in order.
QStringList typingScript() {
    return bench::typedAndDeleted(test::RealisticCorpus::word(3) + ' ' +
                                  test::RealisticCorpus::word(11).left(3));
}

// Only the backspaces of the script (each widens the list again).
QStringList backspaceScript() {
    const QStringList all = typingScript();
    return all.mid(all.size() / 2);
}

double mainThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void runScript(benchmark::State& bench, const QStringList& script,
               const std::function<void(const QString&)>& key) {
    for (const QString& query : script.mid(0, 1))
        key(query);
    qsizetype i = 0;
    for (auto _ : bench)
        key(script.at(i++ % script.size()));
}

void BM_KeystrokePipeline(benchmark::State& bench) {
    Library& lib = library(int(bench.range(0)));
    runScript(bench, typingScript(), [&](const QString& query) {
        lib.state->setSearchQuery(query);
        benchmark::DoNotOptimize(lib.state->visiblePrompts().size());
    });
}
BENCHMARK(BM_KeystrokePipeline)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

void keystrokesWithListView(benchmark::State& bench, const QStringList& script) {
    Library& lib = library(int(bench.range(0)));
    bench::ComposedLibraryWindow window(*lib.store);
    window.view.show();
    window.settle();
    app::LibraryWindowState& state = window.view.controller().state();
    runScript(bench, script, [&](const QString& query) {
        state.setSearchQuery(query);
        window.settle();
    });
}

// A keystroke as the user sees it: the pipeline, the list model's update and the list's layout
// and paint, over the whole script (typing and deleting).
void BM_KeystrokeWithListView(benchmark::State& bench) {
    keystrokesWithListView(bench, typingScript());
}
BENCHMARK(BM_KeystrokeWithListView)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same, the backspaces alone (a deleted character widens the list).
void BM_BackspaceWithListView(benchmark::State& bench) {
    keystrokesWithListView(bench, backspaceScript());
}
BENCHMARK(BM_BackspaceWithListView)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The spread of keystroke times through the list view, as the user feels it: every key of the
// script (typing and deleting) five times over; the counters give the median, the 90th percentile
// and the slowest key, and the median and 90th percentile of the main thread's CPU time per key.
void BM_KeystrokeSpreadWithListView(benchmark::State& bench) {
    Library& lib = library(int(bench.range(0)));
    bench::ComposedLibraryWindow window(*lib.store);
    window.view.show();
    window.settle();
    app::LibraryWindowState& state = window.view.controller().state();
    const QStringList script = typingScript();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    qsizetype i = 0;
    for (auto _ : bench) {
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = mainThreadCpuMs();
        state.setSearchQuery(script.at(i++ % script.size()));
        window.settle();
        cpuTimes.push_back(mainThreadCpuMs() - cpuBefore);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    state.setSearchQuery({});
    window.settle();
    const auto at = [](std::vector<double>& values, double share) {
        std::sort(values.begin(), values.end());
        return values.at(size_t(share * double(values.size() - 1)));
    };
    bench.counters["p50_ms"] = at(times, 0.5);
    bench.counters["p90_ms"] = at(times, 0.9);
    bench.counters["max_ms"] = times.back();
    // The main thread's own share, which other programs on a busy machine disturb less.
    bench.counters["p50_cpu_ms"] = at(cpuTimes, 0.5);
    bench.counters["p90_cpu_ms"] = at(cpuTimes, 0.9);
}
BENCHMARK(BM_KeystrokeSpreadWithListView)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(5 * 16)
    ->Unit(benchmark::kMillisecond);

void BM_KeystrokeTagAndWord(benchmark::State& bench) {
    Library& lib = library(int(bench.range(0)));
    const QString typed = QStringLiteral("#writing ") + test::RealisticCorpus::word(5);
    qsizetype i = 0;
    for (auto _ : bench) {
        lib.state->setSearchQuery(typed.left(2 + i++ % (typed.size() - 1)));
        benchmark::DoNotOptimize(lib.state->visiblePrompts().size());
    }
    lib.state->setSearchQuery({});
}
BENCHMARK(BM_KeystrokeTagAndWord)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_KeystrokeAlphabetical(benchmark::State& bench) {
    Library& lib = library(int(bench.range(0)));
    lib.state->setListSort(app::PromptSort::alphabetical);
    int i = 0;
    for (auto _ : bench) {
        lib.state->setSearchQuery(i++ % 2 ? QStringLiteral("e") : QString());
        benchmark::DoNotOptimize(lib.state->visiblePrompts().size());
    }
    lib.state->setListSort(app::PromptSort::newest);
    lib.state->setSearchQuery({});
}
BENCHMARK(BM_KeystrokeAlphabetical)->Arg(20000)->Unit(benchmark::kMillisecond);

// Notes when the list's rows are first painted after it was armed.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    void arm(const QElapsedTimer& clock) {
        m_clock = &clock;
        painted = -1;
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_clock && painted < 0)
            painted = m_clock->nsecsElapsed();
        return false;
    }
    qint64 painted = -1;

private:
    const QElapsedTimer* m_clock = nullptr;
};

// One prompt saved while the window shows the library (the whole list, or a searched one) after a
// quiet moment, as a click on a row's star is: from the save to the views updated, laid out and
// painted. The read model tells the views at once after a quiet moment; saves in quick succession
// wait for its interval instead (a loop of back-to-back saves would time that interval: about
// LibraryIndex::notifyIntervalMs per save), so each save here first waits for a quiet moment,
// outside the timing. The counters split the time: the save itself (to the store's commit and its
// change signal) and the views following it (main thread, from the signal to the list painted and
// every row laid out), and how long the views took to the list's first paint (when the row shows).
void storeChangeWithListView(
    benchmark::State& bench, const QString& search,
    const std::function<void(bench::ComposedLibraryWindow&, core::LibraryStore&, int iteration)>& change) {
    Library& lib = library(int(bench.range(0)));
    bench::ComposedLibraryWindow window(*lib.store);
    window.view.show();
    window.view.controller().state().setSearchQuery(search);
    window.settle();
    bool listChanged = false;
    QObject::connect(&window.view.controller().state(), &app::LibraryWindowState::visiblePromptsChanged,
                     &window.view, [&] { listChanged = true; });
    PaintWatch paints(window.list().viewport());
    std::vector<double> saves;
    std::vector<double> views;
    std::vector<double> toPaint;
    for (auto _ : bench) {
        QEventLoop quiet;
        QTimer::singleShot(2 * app::LibraryIndex::notifyIntervalMs, &quiet, &QEventLoop::quit);
        quiet.exec();
        listChanged = false;
        QElapsedTimer clock;
        clock.start();
        paints.arm(clock);
        change(window, *lib.store, int(saves.size()));
        const qint64 saved = clock.nsecsElapsed();
        while (!listChanged)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window.settle();
        const qint64 total = clock.nsecsElapsed();
        bench.SetIterationTime(double(total) / 1e9);
        saves.push_back(double(saved) / 1e6);
        views.push_back(double(total - saved) / 1e6);
        // A change to a row out of view paints nothing.
        if (paints.painted >= 0)
            toPaint.push_back(double(paints.painted - saved) / 1e6);
    }
    window.view.controller().state().setSearchQuery({});
    window.settle();
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times.empty() ? 0.0 : times.at(times.size() / 2);
    };
    bench.counters["save_ms"] = median(saves);
    bench.counters["views_ms"] = median(views);
    bench.counters["views_to_paint_ms"] = median(toPaint);
    bench.counters["views_max_ms"] = views.empty() ? 0.0 : *std::max_element(views.cbegin(), views.cend());
}

void storeChanges(benchmark::internal::Benchmark* b) {
    b->ArgName("prompts")->Arg(20000)->UseManualTime()->Iterations(24)->Unit(benchmark::kMillisecond);
}

// The flag set on the cached prompt and saved: the row keeps its place.
void toggleInPlace(bench::ComposedLibraryWindow&, core::LibraryStore& store, int) {
    const core::CachedPromptPtr prompt = store.prompt(1234);
    prompt->setFavorite(!prompt->favorite());
    store.save();
}

// As the star button does it (LocalWrites), each time on another prompt: the prompt counts as
// modified now, so its row moves from far down the newest-first list to its top.
void toggleAsTheUserDoes(bench::ComposedLibraryWindow& window, core::LibraryStore& store, int iteration) {
    window.writes.toggleFavorite(store.prompt(1000 + 37 * iteration));
}

void BM_StoreChangeWithListView(benchmark::State& bench) {
    storeChangeWithListView(bench, test::RealisticCorpus::word(3), toggleInPlace);
}
BENCHMARK(BM_StoreChangeWithListView)->Apply(storeChanges);

void BM_StoreChangeWholeList(benchmark::State& bench) {
    storeChangeWithListView(bench, {}, toggleInPlace);
}
BENCHMARK(BM_StoreChangeWholeList)->Apply(storeChanges);

void BM_StoreChangeMovesRowWholeList(benchmark::State& bench) {
    storeChangeWithListView(bench, {}, toggleAsTheUserDoes);
}
BENCHMARK(BM_StoreChangeMovesRowWholeList)->Apply(storeChanges);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    libraries().clear();
    return 0;
}
