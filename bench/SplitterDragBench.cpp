// A column's edge dragged in the composed application's library window (offscreen, signed in
// against the fake service, a realistic library with a prompt selected): 40 pointer moves of 3
// pixels, each followed by what the window does before the next (its layout and paint), then
// the button let go. Per drag: how often the preferences file was written during the moves (each
// write is synced to the disk on the window's thread), the longest step and the steps over a
// 60 Hz frame (16 ms), and the release with whatever it saves.
//
// It drives only what every build of the window has (the main window, its splitter's handles and
// mouse events), so it runs unchanged on an earlier build as the anchor, in turn with this one:
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_SplitterDragBench
#include "bench/SignedInApplication.h"
#include "bench/WidgetBenchMain.h"

#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library-model/LibraryWindowState.h"
#include "tests/support/RealisticCorpus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSplitter>
#include <QTest>

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <tuple>

using namespace cadrel;

namespace {

constexpr int kPrompts = 5000;
constexpr int kMoves = 40;
constexpr int kStepPx = 3;
constexpr double kFrameMs = 16.0;

// What stands at the path: a file written whole (a new file renamed over it) is another one.
std::tuple<ino_t, long, long> fileIdentity(const QString& path) {
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return {0, 0, 0};
    return {file.st_ino, long(file.st_mtim.tv_sec), long(file.st_mtim.tv_nsec)};
}

void BM_SplitterDrag(benchmark::State& state) {
    const int handleIndex = int(state.range(0));
    bench::SignedInApplication composed([](core::LibraryStore& store, qint64 userId) {
        test::RealisticCorpus::fill(store, test::RealisticCorpus::generate(kPrompts));
        store.setMetadata(QString::number(userId), QStringLiteral("sync.ownerUserId"));
    });
    auto* library = composed.window->findChild<app::LibrarySplitView*>();
    if (!library)
        qFatal("the window shows no library");
    const QList<core::CachedPromptPtr> prompts = composed.services().libraryStore()->allPrompts();
    if (prompts.isEmpty())
        qFatal("the library is empty");
    library->controller().state().setSelectedPromptID(prompts.at(prompts.size() / 2)->id());
    bench::drainEvents();
    QSplitter* splitter = library->splitter();
    QWidget* handle = splitter->handle(handleIndex);
    const QString prefs = composed.defaults.filePath();

    int drags = 0;
    double writesTotal = 0;
    double overFrameTotal = 0;
    double longestMs = 0;
    double movesMsTotal = 0;
    double releaseMsTotal = 0;
    double releaseLongestMs = 0;
    for (auto _ : state) {
        // Back and forth, so every drag moves the columns the same way.
        const int direction = (drags % 2 == 0) == (handleIndex == 1) ? 1 : -1;
        const QPoint pressed = handle->mapToGlobal(QPoint(handle->width() / 2, handle->height() / 2));
        const auto at = [&](int step) { return handle->mapFromGlobal(pressed + QPoint(direction * kStepPx * step, 0)); };
        const QList<int> before = splitter->sizes();
        QTest::mousePress(handle, Qt::LeftButton, {}, at(0));
        bench::drainEvents();
        auto identity = fileIdentity(prefs);
        int writes = 0;
        int overFrame = 0;
        double moves = 0;
        for (int step = 1; step <= kMoves; ++step) {
            QElapsedTimer clock;
            clock.start();
            QTest::mouseMove(handle, at(step));
            bench::drainEvents();
            const double ms = clock.nsecsElapsed() / 1e6;
            moves += ms;
            longestMs = std::max(longestMs, ms);
            overFrame += ms > kFrameMs ? 1 : 0;
            const auto now = fileIdentity(prefs);
            writes += now != identity ? 1 : 0;
            identity = now;
        }
        QElapsedTimer clock;
        clock.start();
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at(kMoves));
        bench::drainEvents();
        const double release = clock.nsecsElapsed() / 1e6;
        if (splitter->sizes() == before)
            qFatal("the drag moved no column");
        ++drags;
        writesTotal += writes;
        overFrameTotal += overFrame;
        movesMsTotal += moves;
        releaseMsTotal += release;
        releaseLongestMs = std::max(releaseLongestMs, release);
        state.SetIterationTime((moves + release) / 1e3);
    }
    state.counters["writes_per_drag"] = writesTotal / drags;
    state.counters["steps_over_16ms_per_drag"] = overFrameTotal / drags;
    state.counters["longest_step_ms"] = longestMs;
    state.counters["moves_ms_per_drag"] = movesMsTotal / drags;
    state.counters["release_ms"] = releaseMsTotal / drags;
    state.counters["release_longest_ms"] = releaseLongestMs;
}
BENCHMARK(BM_SplitterDrag)->ArgName("handle")->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
