// A sign-out through the whole composed application (the service graph and the main window showing
// a library of 20,000 realistic prompts, offscreen), as the user asks for it from the sidebar: the
// longest the window's thread went without a turn of its event loop (longest_gap_ms; the target:
// under 100 ms), from the request until the sign-in screen shows and nothing of the library is
// owed any more; and the time until then.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_SignOutWindowBench
#include "app/library/LibrarySplitView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootServices.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/StoreEraseRetry.h"
#include "tests/support/RealisticCorpus.h"

#include <QApplication>
#include <QElapsedTimer>

#include "bench/GapMeter.h"
#include "bench/SignedInApplication.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace cadrel;

namespace {

void BM_SignOutInTheWindow_LongestGap(benchmark::State& state) {
    const int prompts = int(state.range(0));
    double longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::SignedInApplication composed([prompts](core::LibraryStore& store, qint64 userId) {
            test::RealisticCorpus::fill(store, test::RealisticCorpus::generate(prompts));
            // The library belongs to the signed-in user, so signing in keeps it.
            store.setMetadata(QString::number(userId), QStringLiteral("sync.ownerUserId"));
        });
        auto* library = composed.window->findChild<app::LibrarySplitView*>();
        if (!library || composed.services().libraryStore()->allPrompts().size() < prompts / 2)
            qFatal("the library is not showing");
        core::StoreEraseRetry* retry = composed.services().eraseRetry();
        core::AuthService& auth = *composed.services().auth();
        state.ResumeTiming();

        bench::GapMeter gaps;
        QElapsedTimer clock;
        gaps.start();
        clock.start();
        emit library->sidebar()->signOutRequested();
        bench::spinUntil([&] { return !auth.isAuthenticated() && !(retry && retry->owed()); },
                         "the sign-out");
        const double signedOutMs = double(clock.nsecsElapsed()) / 1e6;
        // A moment more, for whatever the sign-out queued (the gap meter's timer never lets the
        // event loop run dry).
        bench::spinFor(300);
        state.SetIterationTime(signedOutMs / 1e3);
        const double gap = gaps.stopMs();
        longestGap = std::max(longestGap, gap);
        state.counters["signed_out_ms"] = signedOutMs;
        fprintf(stderr, "sign-out: longest gap %.1f ms, signed out and erased in %.1f ms\n", gap, signedOutMs);
    }
    state.counters["longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_SignOutInTheWindow_LongestGap)
    ->Arg(20000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
