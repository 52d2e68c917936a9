// The library window with a 20,000-prompt library and a prompt's detail view in its third column
// (the window with the most controls), offscreen, without a toast and with one up (a report that
// stays until dismissed), for what moves the window's controls:
// - a resize drag: 60 steps of the window's size, each laid out and painted before the next;
// - prompts selected in turn: the detail view is replaced, laid out and painted;
// - one turn of the loop after a control moved, without any painting: what the toast itself adds.
// Argument 0: no toast; 1: a toast up. Per step: mean (the iteration time) and the slowest.
//
//   build/bench/bench_ToastWindowBench
#include "app/common/PromptCopier.h"
#include "app/common/ToastController.h"
#include "app/common/ToastOverlay.h"
#include "app/detail/DetailPlugins.h"
#include "app/detail/DetailServices.h"
#include "app/detail/DetailSession.h"
#include "app/detail/PromptDetailView.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ConflictResolver.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/RealisticCorpus.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QMoveEvent>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "bench/ComposedLibraryWindow.h"
#include "bench/DetailBenchServices.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

using namespace cadrel;

constexpr int kLibrarySize = 20000;
constexpr int kDragSteps = 60;

// The services of the detail view over a library of 20,000 prompts.
struct Services : bench::DetailBenchServices {
    Services()
        : DetailBenchServices([](core::LibraryStore& store) {
              test::RealisticCorpus::fill(store, test::RealisticCorpus::generate(kLibrarySize));
          }) {}
};

Services& services() {
    static Services s;
    return s;
}

// Everything ready is handled, posted deletions included.
void drain() {
    QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
    do {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (dispatcher->processEvents(QEventLoop::AllEvents));
}

struct Window {
    bench::ComposedLibraryWindow library{*services().store};
    qint64 selected = 0;

    explicit Window(bool toast) {
        library.views.setDetail(app::LibraryViewRegistry::DetailMode::view,
                                [](const app::LibraryViewRegistry::DetailRequest& request, QWidget* parent) {
                                    return new app::PromptDetailView(services().detail(), request.prompt, {},
                                                                     parent);
                                });
        library.view.resize(1100, 700);
        library.view.show();
        library.settle();
        select(1);
        if (toast) {
            auto* controller = library.view.findChild<app::ToastController*>();
            if (!controller)
                qFatal("the library window has no toast");
            controller->show(QStringLiteral("Imported 20 prompts. 3 files could not be read."),
                             app::ToastController::Lifetime::untilDismissed);
        }
        // The toast slides in over a quarter of a second; the steps are measured once it rests.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 600)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        drain();
        if (toast != library.view.toast()->isShowing())
            qFatal("the toast is not as asked");
    }

    void select(qint64 id) {
        library.view.controller().state().setSelectedPromptID(id);
        drain();
        library.view.repaint();
        drain();
    }
};

void report(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["step_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    state.counters["slowest_ms"] = *std::max_element(ms.begin(), ms.end());
}

void BM_ResizeDrag(benchmark::State& state) {
    Window window(state.range(0) != 0);
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int step = 1; step <= kDragSteps; ++step) {
            QElapsedTimer stepClock;
            stepClock.start();
            const int grown = step <= kDragSteps / 2 ? step : kDragSteps - step;
            window.library.view.resize(1024 + grown * 6, 700 + grown * 3);
            drain();
            window.library.view.repaint();
            drain();
            ms.push_back(double(stepClock.nsecsElapsed()) / 1e6);
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9 / kDragSteps);
    }
    report(state, ms);
}
BENCHMARK(BM_ResizeDrag)->Arg(0)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectPrompts(benchmark::State& state) {
    Window window(state.range(0) != 0);
    std::vector<double> ms;
    qint64 next = 2;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        window.select(next);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        next = next % 200 + 1;
    }
    report(state, ms);
}
BENCHMARK(BM_SelectPrompts)->Arg(0)->Arg(1)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// What one turn of the loop in which a control of the window moved costs beyond the move: a Move
// event sent to a button of the detail view, then the loop run until nothing is left. Argument as
// above; microseconds per turn.
void BM_ControlMovedTurn(benchmark::State& state) {
    Window window(state.range(0) != 0);
    auto* control = window.library.view.findChild<app::PromptDetailView*>()->findChild<QAbstractButton*>();
    if (!control)
        qFatal("the detail view shows no button");
    for (auto _ : state) {
        QMoveEvent moved(control->pos(), control->pos());
        QCoreApplication::sendEvent(control, &moved);
        drain();
    }
}
BENCHMARK(BM_ControlMovedTurn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
