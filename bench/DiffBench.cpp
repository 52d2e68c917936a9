// The line diff on a pair of texts with 2% of their lines edited, beside GNU diff (diffutils) on the
// same pair written to files, in the same run. Goals: at 10,000 lines within 10x GNU diff's time;
// at 50,000 lines under 1 s and under 100 MB of peak memory (the "peak_MB" counter: the whole
// process's resident high-water mark during the runs, texts and Qt included, so an upper bound).
// The diff view on the same pairs, offscreen, split (second argument 0) and unified (1): from the
// engine's rows to the first painted rows (goal: under 100 ms at 50,000 lines), and then scrolled to the end
// a page at a time with a paint per page while the rest of the rows are measured: the longest step on the
// window's thread (goal: under 100 ms).
#include "app/versions/DiffRowsCanvas.h"
#include "app/versions/DiffRowsComputation.h"
#include "app/versions/DiffView.h"
#include "core/diff/DiffEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

namespace {

using namespace cadrel::core;

struct Pair {
    QString oldText;
    QString newText;
    QString oldPath;
    QString newPath;
};

QString lineText(QRandomGenerator& random, int index) {
    static const QStringList words{"prompt",  "answer",    "context", "the",   "model",    "write", "list",
                                   "summary", "{{topic}}", "tone",    "short", "examples", "step"};
    QString line = QString::number(index) + u' ';
    const int count = 3 + random.bounded(8);
    for (int k = 0; k < count; ++k)
        line += words[random.bounded(words.size())] + u' ';
    return line;
}

// Edits 2% of the lines: a third replaced, a third removed, a third with a new line after them.
const Pair& pairOf(int lines) {
    static std::map<int, Pair> pairs;
    static QTemporaryDir dir;
    auto found = pairs.find(lines);
    if (found != pairs.end())
        return found->second;
    QRandomGenerator random{quint32(lines)};
    QStringList oldLines;
    for (int k = 0; k < lines; ++k)
        oldLines.append(lineText(random, k));
    QStringList newLines;
    for (int k = 0; k < lines; ++k) {
        if (random.bounded(100) >= 2) {
            newLines.append(oldLines[k]);
            continue;
        }
        switch (random.bounded(3)) {
        case 0:
            newLines.append(lineText(random, lines + k));
            break;
        case 1:
            break;
        default:
            newLines.append(oldLines[k]);
            newLines.append(lineText(random, 2 * lines + k));
        }
    }
    Pair pair{oldLines.join(u'\n'), newLines.join(u'\n'), dir.filePath(QString("old-%1").arg(lines)),
              dir.filePath(QString("new-%1").arg(lines))};
    for (const auto& [path, text] : {std::pair{pair.oldPath, pair.oldText}, {pair.newPath, pair.newText}}) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }
    return pairs.emplace(lines, std::move(pair)).first->second;
}

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

void Engine(benchmark::State& state) {
    const Pair& pair = pairOf(int(state.range(0)));
    // Writing 5 to clear_refs resets the high-water mark, so the peak below is this benchmark's own.
    std::ofstream("/proc/self/clear_refs") << "5";
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto result =
            DiffEngine::diff(DiffEngine::lines(pair.oldText), DiffEngine::lines(pair.newText));
        rows = result.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = double(statusKilobytes("VmHWM:")) / 1024.0;
}

// The hardest shape for the engine: both texts drawn from 40 distinct lines, so every row of the
// table has a match in about every 40th column and the bit rows carry all the way.
void EngineRepetitive(benchmark::State& state) {
    const int lines = int(state.range(0));
    QRandomGenerator random{7};
    QStringList oldLines;
    QStringList newLines;
    for (int k = 0; k < lines; ++k) {
        oldLines.append(QString("line %1").arg(random.bounded(40)));
        newLines.append(QString("line %1").arg(random.bounded(40)));
    }
    std::ofstream("/proc/self/clear_refs") << "5";
    for (auto _ : state)
        benchmark::DoNotOptimize(DiffEngine::diff(oldLines, newLines).size());
    state.counters["peak_MB"] = double(statusKilobytes("VmHWM:")) / 1024.0;
}

void GnuDiff(benchmark::State& state) {
    const Pair& pair = pairOf(int(state.range(0)));
    const QString program = QStandardPaths::findExecutable("diff");
    if (program.isEmpty()) {
        state.SkipWithError("GNU diff is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess diff;
        diff.setStandardOutputFile(QProcess::nullDevice());
        diff.start(program, {pair.oldPath, pair.newPath});
        diff.waitForFinished(-1);
        benchmark::DoNotOptimize(diff.exitCode());
    }
}

// A diff view holding the pair's rows, shown at a laptop window's size.
struct ShownDiff {
    ShownDiff(const Pair& pair, bool unified)
        : view(*QGuiApplication::clipboard(), pair.oldText, pair.newText, "Before", "After") {
        view.setUnified(unified);
        view.resize(1000, 700);
        view.show();
        while (view.computation().isComputing() || view.computation().rows().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        canvas = view.findChild<cadrel::app::DiffRowsCanvas*>();
        scroll = view.findChild<QScrollArea*>();
    }
    cadrel::app::DiffView view;
    cadrel::app::DiffRowsCanvas* canvas = nullptr;
    QScrollArea* scroll = nullptr;
};

void ViewFirstPaint(benchmark::State& state) {
    const Pair& pair = pairOf(int(state.range(0)));
    ShownDiff shown(pair, state.range(1) != 0);
    const QList<DiffRowData> rows = shown.view.computation().rows();
    for (auto _ : state) {
        shown.canvas->setRows({});
        shown.scroll->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        // What the view does with the engine's rows, then the paint that shows the first of them.
        shown.canvas->setRows(rows);
        shown.scroll->viewport()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = double(rows.size());
}

void ViewScrollToEnd(benchmark::State& state) {
    const Pair& pair = pairOf(int(state.range(0)));
    ShownDiff shown(pair, state.range(1) != 0);
    const QList<DiffRowData> rows = shown.view.computation().rows();
    qint64 longest = 0, paintLongest = 0, idleLongest = 0;
    int pages = 0;
    for (auto _ : state) {
        shown.canvas->setRows(rows);
        QScrollBar* bar = shown.scroll->verticalScrollBar();
        bar->setValue(0);
        QElapsedTimer total;
        total.start();
        pages = 0;
        // Each step is one page down with its paint, then whatever the event loop has to do.
        while (bar->value() < bar->maximum() || shown.canvas->measuredRows() < rows.size()) {
            QElapsedTimer step;
            step.start();
            bar->setValue(bar->value() + bar->pageStep());
            shown.scroll->viewport()->repaint();
            ++pages;
            longest = std::max(longest, step.nsecsElapsed());
            paintLongest = std::max(paintLongest, step.nsecsElapsed());
            step.restart();
            QCoreApplication::processEvents();
            longest = std::max(longest, step.nsecsElapsed());
            idleLongest = std::max(idleLongest, step.nsecsElapsed());
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
    }
    state.counters["pages"] = pages;
    state.counters["longest_step_ms"] = double(longest) / 1e6;
    state.counters["paint_ms"] = double(paintLongest) / 1e6;
    state.counters["idle_ms"] = double(idleLongest) / 1e6;
}

} // namespace

BENCHMARK(ViewFirstPaint)
    ->Args({10000, 0})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(ViewScrollToEnd)
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(Engine)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineRepetitive)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GnuDiff)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
