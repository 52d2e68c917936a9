// A 1 MB body with no break opportunity (base64) in the prompt body view as the detail shows it and
// as it is edited (marked placeholders, editable, every keystroke read back as the editor does):
// opening it (text set, shown, first paint), scrolling to its end, and typing at the end. Anchor
// in the same run: the same view given 1 MB with a blank every 8 characters, one paragraph. Each
// phase reports its time and the longest the window's thread went without turning its event loop.
// Also: a long body of lines with placeholders scrolled with the find bar open, beside it closed.
#include "app/detail/BodyFindBar.h"
#include "app/detail/PromptBodyTextView.h"
#include "tests/support/LongTextProbe.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "bench/GapMeter.h"
#include "bench/PaintedKeys.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

namespace {

using namespace cadrel;

constexpr qsizetype kBytes = 1024 * 1024;

QString spacedText() {
    QString text;
    text.reserve(kBytes);
    const QString base = test::unbrokenText(kBytes);
    for (qsizetype at = 0; at < kBytes; at += 8) {
        text += QStringView(base).mid(at, 7);
        text += u' ';
    }
    return text.left(kBytes);
}

using cadrel::bench::GapMeter;
using cadrel::bench::PaintCounter;

// Turns the loop until the viewport has been painted and the loop has turned a few times since.
void settle(int& paints, int before) {
    int turns = 0;
    while (paints == before || turns < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        turns += paints > before ? 1 : 0;
    }
}

void BM_LongBody(benchmark::State& state) {
    const bool unbroken = state.range(0) == 0;
    const QString text = unbroken ? test::unbrokenText(kBytes) : spacedText();
    constexpr int kKeys = 20;
    double openMs = 0, scrollMs = 0, keyMs = 0, openGap = 0, scrollGap = 0, keyGap = 0;
    GapMeter gaps;
    for (auto _ : state) {
        app::PromptBodyTextView view;
        view.setEditable(true);
        view.resize(800, 600);
        PaintCounter counter;
        view.editor()->viewport()->installEventFilter(&counter);
        QString echoed;
        QObject::connect(&view, &app::PromptBodyTextView::textEdited, [&](const QString& t) { echoed = t; });

        QElapsedTimer took;
        gaps.start();
        took.start();
        view.setText(text);
        view.show();
        settle(counter.paints, 0);
        openMs += took.nsecsElapsed() / 1e6;
        openGap = qMax(openGap, gaps.stopMs());

        gaps.start();
        took.restart();
        int before = counter.paints;
        view.editor()->verticalScrollBar()->setValue(view.editor()->verticalScrollBar()->maximum());
        settle(counter.paints, before);
        scrollMs += took.nsecsElapsed() / 1e6;
        scrollGap = qMax(scrollGap, gaps.stopMs());

        view.editor()->moveCursor(QTextCursor::End);
        gaps.start();
        took.restart();
        for (int i = 0; i < kKeys; ++i) {
            before = counter.paints;
            QTest::keyClick(view.editor(), Qt::Key_X);
            settle(counter.paints, before);
        }
        keyMs += took.nsecsElapsed() / 1e6 / kKeys;
        keyGap = qMax(keyGap, gaps.stopMs());
        if (echoed.size() != text.size() + kKeys)
            state.SkipWithError("the typed text did not come back");
    }
    const double runs = double(state.iterations());
    state.counters["open_ms"] = openMs / runs;
    state.counters["scroll_ms"] = scrollMs / runs;
    state.counters["key_ms"] = keyMs / runs;
    state.counters["open_gap_ms"] = openGap;
    state.counters["scroll_gap_ms"] = scrollGap;
    state.counters["key_gap_ms"] = keyGap;
}
// 0: base64, no break opportunity; 1: the anchor, a blank every 8 characters.
BENCHMARK(BM_LongBody)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A body of lines holding placeholders, as a long prompt holds them.
QString bodyWithPlaceholders(qsizetype bytes) {
    const QString line =
        QStringLiteral("Review the {{language}} diff for {{team}} and list every risky change %1.\n");
    QString text;
    text.reserve(bytes + line.size() + 8);
    for (int i = 0; text.size() < bytes; ++i)
        text += line.arg(i);
    return text;
}

// The same view as the detail shows it (read-only, its placeholders marked as lines come into
// sight) scrolled a page at a time through a body of lines with placeholders, with the find bar
// open on a word every line holds and, the anchor in the same run, closed. Each step reports its
// time until painted and the longest the window's thread went without turning its event loop.
void BM_ScrollWithFind(benchmark::State& state) {
    const QString text = bodyWithPlaceholders(state.range(0) * 1024);
    const bool find = state.range(1) == 1;
    constexpr int kSteps = 12;
    double stepMs = 0, stepGap = 0;
    GapMeter gaps;
    for (auto _ : state) {
        state.PauseTiming();
        app::PromptBodyTextView view;
        view.resize(800, 600);
        PaintCounter counter;
        view.editor()->viewport()->installEventFilter(&counter);
        view.setText(text);
        view.show();
        settle(counter.paints, 0);
        if (find) {
            view.openFindBar();
            view.findBar()->field()->setText(QStringLiteral("risky"));
            settle(counter.paints, counter.paints);
            view.findBar()->findNext();
            settle(counter.paints, counter.paints);
        }
        const QString place = view.findBar()->status();
        state.ResumeTiming();

        QScrollBar* bar = view.editor()->verticalScrollBar();
        QElapsedTimer took;
        for (int step = 0; step < kSteps; ++step) {
            const int before = counter.paints;
            gaps.start();
            took.restart();
            bar->setValue(bar->value() + bar->pageStep());
            settle(counter.paints, before);
            stepMs += took.nsecsElapsed() / 1e6;
            stepGap = qMax(stepGap, gaps.stopMs());
        }
        if (find && (place != QStringLiteral("2 of %1").arg(view.findBar()->matchCount()) ||
                     view.findBar()->status() != place))
            state.SkipWithError("the find bar lost its place");
    }
    state.counters["step_ms"] = stepMs / (double(state.iterations()) * kSteps);
    state.counters["step_gap_ms"] = stepGap;
}
// {body in KB} x {0: Find closed (the anchor), 1: Find open}.
BENCHMARK(BM_ScrollWithFind)
    ->ArgsProduct({{256, 1024, 4096}, {0, 1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
