// A key typed in the library window's search field while it holds a pasted search of 100,000
// characters (the prose of the library's own prompts, one of which holds all of it), over a
// realistic library of 5,000 prompts (tests/support/RealisticCorpus), offscreen at 1024x700; beside
// its anchor in the same run, interleaved: the same window searching one word. Each round types 10
// keys at the end of each search and deletes them again, each key until the window is painted.
// "keyMs" is the mean time of a key, "gapMs" the longest the window's thread went without turning
// its event loop while typing; "pasteMs" the paste of the long search until painted.
// Goal: a key in the long search within a few frames of the short one, no gap over 100 ms. With
// the search parsed and folded anew at each of its comparisons a key took 28 ms here (a word's
// 1.2 ms, same run, load 6 on 8 cores); parsed and folded once, 7 ms (a word's 1.2 ms, load 4).
#include "bench/ComposedLibraryWindow.h"

#include "app/library-model/LibraryWindowState.h"
#include "app/library/PromptListModel.h"
#include "tests/support/RealisticCorpus.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include "bench/GapMeter.h"
#include "bench/PaintedKeys.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace cadrel;
using bench::GapMeter;
using bench::PaintCounter;

constexpr int kPrompts = 5000;
constexpr qsizetype kLongSearch = 100000;

// The corpus's bodies one after another, cut at about `size` characters.
QString proseOf(const std::vector<test::RealisticCorpus::Prompt>& prompts, qsizetype size) {
    QString text;
    for (const auto& prompt : prompts) {
        text += prompt.body + u' ';
        if (text.size() >= size)
            break;
    }
    // Searched pieces are parted by one space: a run of them would not be found as it stands.
    return text.left(size).split(u' ', Qt::SkipEmptyParts).join(u' ');
}

struct Library {
    core::LibraryStore store{core::LibraryStoreConfig::inMemory()};
    QString longSearch;

    Library() {
        std::vector<test::RealisticCorpus::Prompt> prompts = test::RealisticCorpus::generate(kPrompts, 42);
        longSearch = proseOf(prompts, kLongSearch);
        test::RealisticCorpus::Prompt holder = prompts.back();
        holder.id = prompts.back().id + 1;
        holder.title = QStringLiteral("Holds the long search");
        holder.body = QStringLiteral("Before it. ") + longSearch + QStringLiteral(" After it.");
        prompts.push_back(holder);
        test::RealisticCorpus::fill(store, prompts);
    }
};

struct Window {
    bench::ComposedLibraryWindow composed;
    PaintCounter counter;

    Window(core::LibraryStore& store, const QString& search, double* pasteMs) : composed(store) {
        composed.view.resize(1024, 700);
        QElapsedTimer took;
        took.start();
        bench::pasteInto(composed.view, composed.view.promptList()->searchField(), search, counter);
        composed.settle();
        if (pasteMs)
            *pasteMs = double(took.nsecsElapsed()) / 1e6;
    }

    QString searched() { return composed.view.controller().state().searchQuery(); }
    std::pair<double, double> type(int keys, GapMeter& gaps) {
        composed.view.promptList()->searchField()->setFocus();
        return bench::typeAndDelete(composed.view, keys, counter, gaps);
    }
};

void BM_KeyInALongSearch(benchmark::State& state) {
    constexpr int kKeys = 10;
    Library library;
    const QString shortSearch = test::RealisticCorpus::word(3);
    double pasteMs = 0;
    Window longWindow(library.store, library.longSearch, &pasteMs);
    Window anchorWindow(library.store, shortSearch, nullptr);
    if (longWindow.searched() != library.longSearch || anchorWindow.searched() != shortSearch) {
        state.SkipWithError("the pasted search did not come back whole");
        return;
    }
    if (longWindow.composed.view.promptList()->model()->rowCount() != 1) {
        state.SkipWithError("the long search did not find the prompt holding it");
        return;
    }
    GapMeter gaps;
    double longMs = 0, anchorMs = 0, longGap = 0, anchorGap = 0;
    for (auto _ : state) {
        const auto [lms, lgap] = longWindow.type(kKeys, gaps);
        const auto [ams, agap] = anchorWindow.type(kKeys, gaps);
        longMs += lms;
        anchorMs += ams;
        longGap = std::max(longGap, lgap);
        anchorGap = std::max(anchorGap, agap);
    }
    if (longWindow.searched() != library.longSearch || anchorWindow.searched() != shortSearch)
        state.SkipWithError("the typed search did not come back");
    const double rounds = double(state.iterations());
    state.counters["pasteMs_100k"] = pasteMs;
    state.counters["keyMs_100k"] = longMs / rounds;
    state.counters["keyMs_word"] = anchorMs / rounds;
    state.counters["gapMs_100k"] = longGap;
    state.counters["gapMs_word"] = anchorGap;
}
BENCHMARK(BM_KeyInALongSearch)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
