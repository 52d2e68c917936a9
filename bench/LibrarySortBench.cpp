// The library window's first alphabetical sort over a realistic library of 50,000 prompts on disk
// (tests/support/RealisticCorpus), composed as the application composes it, offscreen: from the
// sort chosen to the list painted in its new order. Each sort is the first of a window just
// opened over the store and left idle a moment (as after the start), so nothing of an earlier sort
// is reused. Anchor in the same run, interleaved: the first "Oldest first" of such a window (the
// same pipeline, list model and paint, with keys that cost nothing to make). Also timed: the
// alphabetical sort chosen at once after the first paint, while the keys are still being made
// ahead, beside "Oldest first" chosen at once (what choosing any order costs then).
// Target: under 100 ms at 50,000, at once too. The titles are collated in the process's locale
// (LANG; the C locale compares code points, any other takes the locale's collation).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_LibrarySortBench
#include "bench/ComposedLibraryWindow.h"
#include "bench/SignedInApplication.h"

#include "app/library-model/LibraryWindowState.h"
#include "tests/support/RealisticCorpus.h"

#include <QElapsedTimer>
#include <QLocale>

#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace cadrel;

constexpr int kPrompts = 50000;
// Idle after the first paint, as a user looks at the list before choosing an order.
constexpr int kIdleMs = 2000;

const QString& storeFile() {
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath("Cadrel.store");
        core::LibraryStore store(core::LibraryStoreConfig::onDisk(path));
        test::RealisticCorpus::fill(store, test::RealisticCorpus::generate(kPrompts, 42));
    }
    return path;
}

// A window opened over the store, painted, left idle for `idleMs`; then `sort` chosen: the time
// until the list has painted in the new order.
double firstSortMs(app::PromptSort sort, int idleMs) {
    core::LibraryStore store(core::LibraryStoreConfig::onDisk(storeFile()));
    bench::ComposedLibraryWindow window(store);
    window.view.show();
    QWidget& viewport = *window.list().viewport();
    {
        bench::EventCounter paints(&viewport, QEvent::Paint);
        bench::spinUntil([&] { return paints.count > 0; }, "the list's first paint");
    }
    if (idleMs > 0)
        bench::spinFor(idleMs);
    bench::EventCounter paints(&viewport, QEvent::Paint);
    QElapsedTimer clock;
    clock.start();
    window.view.controller().state().setListSort(sort);
    bench::spinUntil([&] { return paints.count > 0; }, "the sorted list's paint");
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    window.settle();
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(benchmark::State& state, const char* name, const std::vector<double>& ms) {
    state.counters[std::string(name) + "_median_ms"] = median(ms);
    state.counters[std::string(name) + "_max_ms"] = *std::max_element(ms.begin(), ms.end());
}

// Each iteration: the alphabetical sort and its anchor, after the idle moment and at once, in an
// order that turns.
void BM_FirstAlphabeticalSort(benchmark::State& state) {
    storeFile();
    std::vector<double> alphabetical, anchor, atOnce, anchorAtOnce;
    int turn = 0;
    for (auto _ : state) {
        for (int step = 0; step < 4; ++step) {
            switch ((step + turn) % 4) {
            case 0:
                alphabetical.push_back(firstSortMs(app::PromptSort::alphabetical, kIdleMs));
                break;
            case 1:
                anchor.push_back(firstSortMs(app::PromptSort::oldest, kIdleMs));
                break;
            case 2:
                atOnce.push_back(firstSortMs(app::PromptSort::alphabetical, 0));
                break;
            case 3:
                anchorAtOnce.push_back(firstSortMs(app::PromptSort::oldest, 0));
                break;
            }
        }
        ++turn;
        state.SetIterationTime(alphabetical.back() / 1e3);
    }
    report(state, "alphabetical", alphabetical);
    report(state, "anchor_oldest", anchor);
    report(state, "alphabetical_at_once", atOnce);
    report(state, "anchor_oldest_at_once", anchorAtOnce);
    state.counters["locale_c"] = QLocale().language() == QLocale::C ? 1 : 0;
    state.counters["prompts"] = kPrompts;
}
BENCHMARK(BM_FirstAlphabeticalSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
