// Sample output rendering: a 1 MB markdown text parsed into blocks, and parsed, laid out and
// painted by the markdown view (target: under 100 ms together); a stored output read again through
// the per-(type, text) cache; a streamed response fed word by word. Long outputs as the reader
// meets them, each beside an anchor measured in the same run (a bare QPlainTextEdit holding the
// same text): selecting a prompt whose output tab shows a 1 MB markdown, a 6.5 MB or a 20 MB JSON
// output (targets: the UI thread under 100 ms, no turn over 50 ms: "uiMs", "maxStepMs"; memory
// under 3x the output: "peakPerContent"); a 1 MB markdown and a 6.5 MB JSON output scrolled from
// top to bottom a page at a time with a paint per page (target: under 2 s, no step over 50 ms), and
// the markdown jumped to its end; 10,000 links selected, then all of them shown ("Show all") and
// scrolled from top to bottom (target: no step over 50 ms; the cards held: "builtCards"; memory:
// "peakPerContent").
#include "app/outputs/CodeBlockView.h"
#include "app/outputs/LinkCardGrid.h"
#include "app/outputs/LinksOutputView.h"
#include "app/outputs/LongTextView.h"
#include "app/outputs/MarkdownBlockList.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "core/output/JsonStreamFormatter.h"
#include "core/output/LineIndex.h"
#include "core/output/MarkdownParser.h"
#include "core/output/NormalizedOutput.h"

#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace cadrel;

namespace {

// A realistic mix of every block kind, repeated to about `bytes` bytes.
QString markdownOf(qsizetype bytes) {
    const QString section = QStringLiteral(
        "## Section heading\n\n"
        "A paragraph with **strong**, *emphasis*, `code` and a [link](https://a.test/page) that runs on\n"
        "over two lines of the source so the parser joins them.\n\n"
        "- first item\n- second item with `code`\n- third item\n\n"
        "1. one\n2. two\n\n"
        "> a quoted line\n\n"
        "| Name | Value | Note |\n|---|---|---|\n| a | 1 | x |\n| b | 2 | y |\n\n"
        "```python\ndef f(x):\n    return x * 2\n```\n\n"
        "---\n\n");
    QString text;
    text.reserve(bytes + section.size());
    while (text.size() < bytes)
        text += section;
    return text;
}

const QString& oneMegabyte() {
    static const QString text = markdownOf(1024 * 1024);
    return text;
}

// Turns of the event loop until a long markdown's parse on a worker thread has been drawn; the
// longest turn in `maxStepMs`.
void waitParsed(const app::MarkdownOutputView& view, double& maxStepMs) {
    while (view.isParsing()) {
        QElapsedTimer step;
        step.start();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        maxStepMs = std::max(maxStepMs, double(step.nsecsElapsed()) / 1e6);
    }
}

void BM_ParseMarkdown1MB(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(core::MarkdownParser::parseBlocks(oneMegabyte()));
    state.SetBytesProcessed(state.iterations() * oneMegabyte().size() * 2);
}
BENCHMARK(BM_ParseMarkdown1MB)->Unit(benchmark::kMillisecond);

void BM_ParseAndLayOutMarkdown1MB(benchmark::State& state) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    for (auto _ : state) {
        // As the output tab opens it: the text parsed (on a worker thread), the blocks in and near
        // the view built and laid out at the view's width, the first screen painted. The longest
        // turn of the UI thread meanwhile in "maxStepMs".
        app::MarkdownOutputView view(loader, app::MarkdownOutputView::Scrolling::own);
        view.resize(900, 700);
        view.show();
        QElapsedTimer first;
        first.start();
        view.setText(oneMegabyte());
        double maxStepMs = double(first.nsecsElapsed()) / 1e6;
        waitParsed(view, maxStepMs);
        QElapsedTimer paint;
        paint.start();
        view.repaint();
        maxStepMs = std::max(maxStepMs, double(paint.nsecsElapsed()) / 1e6);
        state.counters["maxStepMs"] = maxStepMs;
        state.counters["drawnBlocks"] = double(view.drawnBlockCount());
    }
}
BENCHMARK(BM_ParseAndLayOutMarkdown1MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CachedStoredOutputRead(benchmark::State& state) {
    QJsonArray links;
    for (int i = 0; i < 500; ++i)
        links.append(QStringLiteral("https://site%1.test/page").arg(i));
    const QString stored = QString::fromUtf8(QJsonDocument(links).toJson());
    core::NormalizedOutput::cached(core::OutputType::links, stored);
    for (auto _ : state)
        benchmark::DoNotOptimize(core::NormalizedOutput::cached(core::OutputType::links, stored));
}
BENCHMARK(BM_CachedStoredOutputRead);

void BM_StreamedResponse2000Words(benchmark::State& state) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    for (auto _ : state) {
        app::MarkdownOutputView view(loader, app::MarkdownOutputView::Scrolling::own);
        QString text;
        for (int i = 0; i < 2000; ++i) {
            text += (i % 40 == 39) ? QStringLiteral("\n\n") : QStringLiteral("word ");
            view.setText(text);
        }
        state.counters["parses"] = view.parseCount();
    }
}
BENCHMARK(BM_StreamedResponse2000Words)->Unit(benchmark::kMillisecond)->Iterations(5);

// A stored JSON output of about `bytes` bytes: records with nested fields, written compactly.
QString jsonOfSize(qsizetype bytes) {
    QJsonArray records;
    qsizetype size = 0;
    for (int i = 0; size < bytes; ++i) {
        const QJsonObject record{{"id", i},
                                 {"name", QStringLiteral("Record number %1").arg(i)},
                                 {"tags", QJsonArray{"alpha", "beta", "gamma"}},
                                 {"detail", QJsonObject{{"score", i * 0.5}, {"active", i % 2 == 0}}}};
        size += 110;
        records.append(record);
    }
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

const QString& jsonOutput() {
    static const QString text = jsonOfSize(6'500'000);
    return text;
}

const QString& jsonOutput20MB() {
    static const QString text = jsonOfSize(20'000'000);
    return text;
}

// The process's resident memory and its peak since the last reset, in bytes (Linux).
qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// Memory grown by one measured action: the peak resident size over the one before it.
struct MemoryGrowth {
    qint64 before = 0;
    MemoryGrowth() {
        // Freed heap handed back first, so what the action takes shows as growth.
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // resets the peak
        before = statusBytes("VmRSS:");
    }
    void report(benchmark::State& state, qsizetype contentBytes) const {
        const double grown = double(statusBytes("VmHWM:") - before);
        state.counters["peakGrowthMB"] = grown / 1e6;
        state.counters["peakPerContent"] = grown / double(contentBytes);
    }
};

// A few turns of the event loop (zero-interval timers and posted events run); the longest turn in
// `maxStepMs`.
void settle(double& maxStepMs) {
    for (int turn = 0; turn < 4; ++turn) {
        QElapsedTimer step;
        step.start();
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        maxStepMs = std::max(maxStepMs, double(step.nsecsElapsed()) / 1e6);
    }
}

struct Scrolled {
    double maxStepMs = 0;
    int steps = 0;
};

// Scrolls `area` a page at a time from top to bottom, painting each page; the longest step.
Scrolled scrollToEnd(QAbstractScrollArea* area, QWidget* painted) {
    Scrolled scrolled;
    QScrollBar* bar = area->verticalScrollBar();
    settle(scrolled.maxStepMs);
    for (int guard = 0; guard < 100000; ++guard) {
        QElapsedTimer step;
        step.start();
        const int before = bar->value();
        bar->setValue(before + bar->pageStep());
        painted->repaint();
        scrolled.maxStepMs = std::max(scrolled.maxStepMs, double(step.nsecsElapsed()) / 1e6);
        settle(scrolled.maxStepMs);
        ++scrolled.steps;
        if (bar->value() == before && bar->value() == bar->maximum())
            break;
    }
    return scrolled;
}

void report(benchmark::State& state, const Scrolled& scrolled) {
    state.counters["maxStepMs"] = scrolled.maxStepMs;
    state.counters["steps"] = scrolled.steps;
}

// The scroll bar dragged from top to bottom in two seconds of frames (120 at 60 per second), each
// frame painted and followed by a turn of the event loop (as the next move of the pointer would
// be): all frames together in "dragMs" (under 2 s when the view keeps up) and the longest.
constexpr int kDragFrames = 120;

void dragToEnd(benchmark::State& state, QScrollBar* bar, QWidget* painted) {
    double maxStepMs = 0;
    QElapsedTimer all;
    all.start();
    for (int frame = 1; frame <= kDragFrames; ++frame) {
        QElapsedTimer step;
        step.start();
        bar->setValue(int(qint64(bar->maximum()) * frame / kDragFrames));
        painted->repaint();
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        maxStepMs = std::max(maxStepMs, double(step.nsecsElapsed()) / 1e6);
    }
    state.counters["dragMs"] = double(all.nsecsElapsed()) / 1e6;
    state.counters["maxStepMs"] = maxStepMs;
}

// The anchor of the scrolling figures: a bare plain text editor holding the same text, scrolled
// and painted the same way.
void scrollPlainTextToEnd(benchmark::State& state, const QString& text) {
    for (auto _ : state) {
        QPlainTextEdit view;
        view.setReadOnly(true);
        view.resize(900, 700);
        view.show();
        view.setPlainText(text);
        report(state, scrollToEnd(&view, &view));
    }
}

void BM_ScrollPlainTextAnchor1MBToEnd(benchmark::State& state) {
    scrollPlainTextToEnd(state, oneMegabyte());
}
BENCHMARK(BM_ScrollPlainTextAnchor1MBToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

// A markdown view showing the 1 MB text, parsed and settled.
std::unique_ptr<app::MarkdownOutputView> shownMarkdown1MB(app::RemoteImageLoader& loader) {
    auto view = std::make_unique<app::MarkdownOutputView>(loader, app::MarkdownOutputView::Scrolling::own);
    view->resize(900, 700);
    view->show();
    view->setText(oneMegabyte());
    double maxStepMs = 0;
    waitParsed(*view, maxStepMs);
    settle(maxStepMs);
    return view;
}

// Straight to the end (the scroll bar dragged down, End): until the last block shows.
void BM_JumpMarkdown1MBToEnd(benchmark::State& state) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    for (auto _ : state) {
        state.PauseTiming();
        const auto shown = shownMarkdown1MB(loader);
        app::MarkdownOutputView& view = *shown;
        double maxStepMs = 0;
        app::MarkdownBlockList* list = view.blockList();
        QScrollBar* bar = list->verticalScrollBar();
        state.ResumeTiming();
        int jumps = 0;
        while (list->blockIndexOf(list->builtWidgets().last()) != view.blocks().size() - 1 ||
               bar->value() != bar->maximum()) {
            QElapsedTimer step;
            step.start();
            bar->setValue(bar->maximum());
            view.repaint();
            maxStepMs = std::max(maxStepMs, double(step.nsecsElapsed()) / 1e6);
            settle(maxStepMs);
            ++jumps;
        }
        state.counters["maxStepMs"] = maxStepMs;
        state.counters["jumps"] = jumps;
        state.counters["drawnBlocks"] = double(view.drawnBlockCount());
    }
}
BENCHMARK(BM_JumpMarkdown1MBToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollMarkdown1MBToEnd(benchmark::State& state) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    for (auto _ : state) {
        app::MarkdownOutputView view(loader, app::MarkdownOutputView::Scrolling::own);
        view.resize(900, 700);
        view.show();
        view.setText(oneMegabyte());
        double parseMaxStepMs = 0;
        waitParsed(view, parseMaxStepMs);
        auto* area = view.findChild<QAbstractScrollArea*>();
        report(state, scrollToEnd(area, &view));
        state.counters["drawnBlocks"] = double(view.drawnBlockCount());
        state.counters["blocks"] = double(view.blocks().size());
    }
}
BENCHMARK(BM_ScrollMarkdown1MBToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

// The scroll bar of the 1 MB markdown dragged from top to bottom in two seconds of frames (120 at
// 60 per second), each frame painted: all of them together ("dragMs", under 2 s when the view keeps
// up with the drag) and the longest; the blocks in view at the end must be the last ones. What a
// drag makes dirty is the column (its blocks, the card under them and its scroll bar), so that is
// what each frame paints: the tab bar above it stays as it is. The processor time is the process's,
// as the bare editor hands some of its painting to Qt's thread pool. Each round drags a view just
// shown, as the reader's first drag does (torn down untimed); the second benchmark drags the same
// view again, as a reader who drags back to the top and down once more.
void dragMarkdown(benchmark::State& state, bool again) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    std::unique_ptr<app::MarkdownOutputView> view;
    for (auto _ : state) {
        state.PauseTiming();
        view.reset();
        view = shownMarkdown1MB(loader);
        app::MarkdownBlockList* list = view->blockList();
        if (again) {
            dragToEnd(state, list->verticalScrollBar(), list);
            list->verticalScrollBar()->setValue(0);
            double maxStepMs = 0;
            settle(maxStepMs);
        }
        state.ResumeTiming();
        dragToEnd(state, list->verticalScrollBar(), list);
        state.counters["lastBuilt"] =
            double(list->blockIndexOf(list->builtWidgets().last()) + 1 - view->blocks().size());
    }
}

void BM_DragMarkdown1MBToEnd(benchmark::State& state) {
    dragMarkdown(state, false);
}
BENCHMARK(BM_DragMarkdown1MBToEnd)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

void BM_DragMarkdown1MBAgain(benchmark::State& state) {
    dragMarkdown(state, true);
}
BENCHMARK(BM_DragMarkdown1MBAgain)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

// The anchor: a bare plain text editor holding the same text, dragged the same way, just shown
// (it lays each line out as it first comes into view) or dragged once before (its lines laid out).
void dragPlainText(benchmark::State& state, bool again) {
    std::unique_ptr<QPlainTextEdit> view;
    for (auto _ : state) {
        state.PauseTiming();
        view.reset();
        view = std::make_unique<QPlainTextEdit>();
        view->setReadOnly(true);
        view->resize(900, 700);
        view->show();
        view->setPlainText(oneMegabyte());
        double maxStepMs = 0;
        settle(maxStepMs);
        if (again) {
            dragToEnd(state, view->verticalScrollBar(), view.get());
            view->verticalScrollBar()->setValue(0);
            settle(maxStepMs);
        }
        state.ResumeTiming();
        dragToEnd(state, view->verticalScrollBar(), view.get());
        state.counters["lines"] = double(view->verticalScrollBar()->maximum());
    }
}

void BM_DragPlainTextAnchorMarkdown1MB(benchmark::State& state) {
    dragPlainText(state, false);
}
BENCHMARK(BM_DragPlainTextAnchorMarkdown1MB)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

void BM_DragPlainTextAnchorMarkdown1MBAgain(benchmark::State& state) {
    dragPlainText(state, true);
}
BENCHMARK(BM_DragPlainTextAnchorMarkdown1MBAgain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// Selecting a prompt whose output tab shows: the UI thread's share (setting the output, then
// every turn until its first screen is painted: "uiMs", "maxStepMs") and the time until the first
// screen shows ("shownMs", the reading done on a worker thread meanwhile); then the code goes in by
// slices ("fillMaxStepMs"). Memory: the peak over the text's UTF-8 size.
void selectOutput(benchmark::State& state, core::OutputType type, const QString& stored) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    // Measured before: converting it at the end would count in the peak.
    const qsizetype contentBytes = stored.toUtf8().size();
    int round = 0;
    for (auto _ : state) {
        app::OutputView view(app::OutputsServices{loader});
        view.resize(900, 700);
        view.show();
        double maxStepMs = 0;
        settle(maxStepMs);
        maxStepMs = 0;
        // A new text each time: the normaliser's cache would otherwise answer.
        const QString text = stored + QString(++round, u' ');
        const MemoryGrowth memory;
        QElapsedTimer shown;
        shown.start();
        view.setStoredOutput(type, text);
        double uiMs = double(shown.nsecsElapsed()) / 1e6;
        maxStepMs = uiMs;
        // Until the renderer shows what it read (a long markdown is parsed on a worker thread too).
        const auto waiting = [&] {
            auto* markdown = qobject_cast<app::MarkdownOutputView*>(view.renderer());
            return !view.renderer() || (markdown && markdown->isParsing());
        };
        while (waiting()) {
            QElapsedTimer step;
            step.start();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const double ms = double(step.nsecsElapsed()) / 1e6;
            maxStepMs = std::max(maxStepMs, ms);
            uiMs += ms > 1 ? ms : 0; // turns that only waited for the worker do not count
        }
        QElapsedTimer paint;
        paint.start();
        view.repaint();
        uiMs += double(paint.nsecsElapsed()) / 1e6;
        state.counters["shownMs"] = double(shown.nsecsElapsed()) / 1e6;
        state.counters["uiMs"] = uiMs;
        state.counters["maxStepMs"] = maxStepMs;
        if (auto* code = qobject_cast<app::CodeBlockView*>(view.renderer())) {
            double fillMaxStepMs = 0;
            while (code->filledCharacters() < code->targetCharacters())
                settle(fillMaxStepMs);
            state.counters["fillMaxStepMs"] = fillMaxStepMs;
            state.counters["heldBack"] = double(code->codeSize() - code->targetCharacters());
        }
        memory.report(state, contentBytes);
    }
    state.counters["storedBytes"] = double(stored.size());
}

// The anchor: a bare plain text editor given the same text (JSON formatted as the panel shows it).
void plainTextAnchor(benchmark::State& state, const QString& stored, bool json = true) {
    const QString formatted =
        json ? QString::fromUtf8(QJsonDocument::fromJson(stored.toUtf8()).toJson(QJsonDocument::Indented))
             : stored;
    const qsizetype contentBytes = stored.toUtf8().size();
    for (auto _ : state) {
        QPlainTextEdit view;
        view.resize(900, 700);
        view.show();
        const MemoryGrowth memory;
        view.setPlainText(formatted);
        view.repaint();
        memory.report(state, contentBytes);
    }
}

void BM_SelectJson6_5MB(benchmark::State& state) {
    selectOutput(state, core::OutputType::json, jsonOutput());
}
BENCHMARK(BM_SelectJson6_5MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectMarkdown1MB(benchmark::State& state) {
    static const QString stored =
        QString::fromUtf8(QJsonDocument(QJsonArray{oneMegabyte()}).toJson()).trimmed();
    // The stored form of a markdown output is a JSON string.
    selectOutput(state, core::OutputType::markdown, stored.mid(1, stored.size() - 2));
}
BENCHMARK(BM_SelectMarkdown1MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainTextAnchorMarkdown1MB(benchmark::State& state) {
    plainTextAnchor(state, oneMegabyte(), false);
}
BENCHMARK(BM_PlainTextAnchorMarkdown1MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainTextAnchorJson6_5MB(benchmark::State& state) {
    plainTextAnchor(state, jsonOutput());
}
BENCHMARK(BM_PlainTextAnchorJson6_5MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SelectJson20MB(benchmark::State& state) {
    selectOutput(state, core::OutputType::json, jsonOutput20MB());
}
BENCHMARK(BM_SelectJson20MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainTextAnchorJson20MB(benchmark::State& state) {
    plainTextAnchor(state, jsonOutput20MB());
}
BENCHMARK(BM_PlainTextAnchorJson20MB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reading of a stored JSON output on the worker thread, alone: formatted as it is read and its
// lines indexed ("formattedPerContent": the formatted text over the stored text's UTF-8 size). The
// anchor beside it: the same text parsed into a tree and written out by Qt.
void BM_FormatJson20MB(benchmark::State& state) {
    const QString& stored = jsonOutput20MB();
    const qsizetype contentBytes = stored.toUtf8().size();
    for (auto _ : state) {
        const MemoryGrowth memory;
        const std::optional<QByteArray> formatted = core::JsonStreamFormatter::format(stored);
        const core::LineIndex lines = core::LineIndex::of(*formatted);
        memory.report(state, contentBytes);
        state.counters["formattedPerContent"] = double(formatted->size()) / double(contentBytes);
        state.counters["lines"] = double(lines.lineCount());
    }
}
BENCHMARK(BM_FormatJson20MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ParseAndWriteJsonAnchor20MB(benchmark::State& state) {
    const QString& stored = jsonOutput20MB();
    const qsizetype contentBytes = stored.toUtf8().size();
    for (auto _ : state) {
        const MemoryGrowth memory;
        const QByteArray written = QJsonDocument::fromJson(stored.toUtf8()).toJson(QJsonDocument::Indented);
        memory.report(state, contentBytes);
        benchmark::DoNotOptimize(written.size());
    }
}
BENCHMARK(BM_ParseAndWriteJsonAnchor20MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScrollJson6_5MBToEnd(benchmark::State& state) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    app::OutputView view(app::OutputsServices{loader});
    view.resize(900, 700);
    view.show();
    view.setStoredOutput(core::OutputType::json, jsonOutput());
    double maxStepMs = 0;
    while (!view.renderer())
        settle(maxStepMs);
    auto* code = qobject_cast<app::CodeBlockView*>(view.renderer());
    while (code->filledCharacters() < code->targetCharacters())
        settle(maxStepMs);
    state.counters["fillMaxStepMs"] = maxStepMs;
    for (auto _ : state) {
        code->codeArea()->verticalScrollBar()->setValue(0);
        report(state, scrollToEnd(code->codeArea(), code));
    }
    state.counters["lines"] = double(code->longTextView()->lineCount());
}
BENCHMARK(BM_ScrollJson6_5MBToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

// The scroll bar of a JSON output dragged from top to bottom (dragToEnd). Then "Show all" for the
// rest of a long one: the step it takes.
void dragJsonToEnd(benchmark::State& state, const QString& stored) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    app::OutputView view(app::OutputsServices{loader});
    view.resize(900, 700);
    view.show();
    view.setStoredOutput(core::OutputType::json, stored);
    double maxStepMs = 0;
    while (!view.renderer())
        settle(maxStepMs);
    auto* code = qobject_cast<app::CodeBlockView*>(view.renderer());
    // Until the text is in (an output read before comes from the cache at once, but still goes in
    // by slices).
    while (code->filledCharacters() < code->targetCharacters())
        settle(maxStepMs);
    settle(maxStepMs);
    QScrollBar* bar = code->codeArea()->verticalScrollBar();
    for (auto _ : state)
        dragToEnd(state, bar, code);
    if (!code->showAllButton()->isHidden()) {
        QElapsedTimer showAll;
        showAll.start();
        code->showAllButton()->click();
        code->repaint();
        double settleMs = 0;
        settle(settleMs);
        state.counters["showAllMs"] = double(showAll.nsecsElapsed()) / 1e6;
        QElapsedTimer end;
        end.start();
        bar->setValue(bar->maximum());
        code->repaint();
        state.counters["showAllThenEndMs"] = double(end.nsecsElapsed()) / 1e6;
    }
    state.counters["lines"] = double(code->longTextView()->lineCount());
}

void BM_DragJson6_5MBToEnd(benchmark::State& state) {
    dragJsonToEnd(state, jsonOutput());
}
BENCHMARK(BM_DragJson6_5MBToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DragJson20MBToEnd(benchmark::State& state) {
    dragJsonToEnd(state, jsonOutput20MB());
}
BENCHMARK(BM_DragJson20MBToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

// The anchor: a bare plain text editor holding the 6.5 MB output formatted, dragged the same way.
void BM_DragPlainTextAnchorJson6_5MB(benchmark::State& state) {
    const QString formatted =
        QString::fromUtf8(QJsonDocument::fromJson(jsonOutput().toUtf8()).toJson(QJsonDocument::Indented));
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.resize(900, 700);
    view.show();
    view.setPlainText(formatted);
    double maxStepMs = 0;
    settle(maxStepMs);
    for (auto _ : state) {
        view.verticalScrollBar()->setValue(0);
        dragToEnd(state, view.verticalScrollBar(), &view);
    }
}
BENCHMARK(BM_DragPlainTextAnchorJson6_5MB)->Unit(benchmark::kMillisecond)->Iterations(1);

// Selecting a prompt whose output is 10,000 links ("selectMs"), "Show all" until every link has
// its place ("showAllMaxStepMs"), then the page scrolled to the end a page at a time with a paint per
// page ("maxStepMs"). Memory: the peak once all are shown ("shownGrowthMB") and after the scroll
// (over the stored output's size: "peakPerContent"), after a short list went the same way first;
// "builtCards": the cards that exist at the end.
void BM_Show10000LinksThenAll(benchmark::State& state) {
    // The favicons' requests fail at once (as offline), so a machine without a way out does not
    // hold thousands of them waiting and the figures are the view's own.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    QJsonArray links;
    for (int i = 0; i < 10000; ++i)
        links.append(QStringLiteral("https://site%1.test/page").arg(i));
    const QString stored = QString::fromUtf8(QJsonDocument(links).toJson(QJsonDocument::Compact));
    // Measured before: converting it at the end would count in the peak.
    const qsizetype contentBytes = stored.toUtf8().size();
    {
        // A short list of other hosts first, all shown and scrolled: what the first cards cost the
        // process once (the placeholder icon's engine, the network thread, code run for the first
        // time) is not the long list's.
        QJsonArray few;
        for (int i = 0; i < 300; ++i)
            few.append(QStringLiteral("https://warm%1.test/page").arg(i));
        app::OutputView warm(app::OutputsServices{loader});
        warm.resize(900, 700);
        warm.show();
        warm.setStoredOutput(core::OutputType::links,
                             QString::fromUtf8(QJsonDocument(few).toJson(QJsonDocument::Compact)));
        auto* view = qobject_cast<app::LinksOutputView*>(warm.renderer());
        view->showAllButton()->click();
        double maxStepMs = 0;
        while (view->shownCount() < few.size())
            settle(maxStepMs);
        scrollToEnd(warm.findChild<QScrollArea*>(), &warm);
    }
    for (auto _ : state) {
        app::OutputView output(app::OutputsServices{loader});
        output.resize(900, 700);
        output.show();
        double maxStepMs = 0;
        settle(maxStepMs);
        const MemoryGrowth memory;
        QElapsedTimer first;
        first.start();
        output.setStoredOutput(core::OutputType::links, stored);
        output.repaint();
        state.counters["selectMs"] = double(first.nsecsElapsed()) / 1e6;
        state.counters["selectGrowthMB"] = double(statusBytes("VmHWM:") - memory.before) / 1e6;
        auto* view = qobject_cast<app::LinksOutputView*>(output.renderer());
        double showAllMaxStepMs = 0;
        view->showAllButton()->click();
        while (view->shownCount() < links.size())
            settle(showAllMaxStepMs);
        state.counters["showAllMaxStepMs"] = showAllMaxStepMs;
        state.counters["shownGrowthMB"] = double(statusBytes("VmHWM:") - memory.before) / 1e6;
        const Scrolled scrolled = scrollToEnd(output.findChild<QScrollArea*>(), &output);
        report(state, scrolled);
        state.counters["builtCards"] = double(view->grid()->builtCount());
        memory.report(state, contentBytes);
    }
}
BENCHMARK(BM_Show10000LinksThenAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainTextAnchor10000Links(benchmark::State& state) {
    QStringList links;
    for (int i = 0; i < 10000; ++i)
        links.append(QStringLiteral("https://site%1.test/page").arg(i));
    plainTextAnchor(state, links.join(QLatin1Char('\n')), false);
}
BENCHMARK(BM_PlainTextAnchor10000Links)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
