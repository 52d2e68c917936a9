// The share program's sheet as the program builds it, reading a text file the way
// "CadrelShareExtension notes.txt" does. Showing: a 1 MB text on one line with no break opportunity
// (base64's letters and digits) from the program asking for the file until the text is painted in
// the box, beside the anchor, the same megabyte with a blank every 8 characters, and the longest
// the window's thread went without turning its event loop. Memory: a 64 MiB one-line share read
// and shown; the peak resident size above what the program held before, against the share's size.
#include "share-extension/ShareExtensionContext.h"
#include "share-extension/ShareSheetModel.h"
#include "share-extension/ShareSheetView.h"
#include "share-extension/ShareViewController.h"
#include "share-extension/SharedTextView.h"
#include "tests/share/ShareServiceFixture.h"
#include "tests/support/LongTextProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/GapMeter.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

namespace {

using namespace cadrel;

constexpr qsizetype kMegabyte = 1024 * 1024;

QByteArray spaced(const QByteArray& text) {
    QByteArray out = text;
    for (qsizetype at = 7; at < out.size(); at += 8)
        out[at] = ' ';
    return out;
}

using cadrel::bench::GapMeter;

qint64 statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Starts counting the peak resident size afresh from what the process holds now.
bool resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

struct Sheet {
    test::ShareServiceFixture service;
    app::ShareExtensionContext context;
    std::unique_ptr<app::ShareViewController> controller;
    app::ShareSheetView* view = nullptr;

    explicit Sheet(const QString& path) {
        context.loadInputItems({{app::ShareCommandLine::Item::Kind::file, path}});
        controller = std::make_unique<app::ShareViewController>(context, service.services());
        view = controller->loadView();
        view->show();
    }
    app::SharedTextView* box() const { return view->findChild<app::SharedTextView*>("text"); }
    QPushButton* save() const { return view->findChild<QPushButton*>("save"); }
    // Until the text is in the box and painted there, and the loop has turned a few times since.
    bool shown(test::PaintProbe* probe) {
        return probe->settles([] {}, 600'000, [&] { return save()->isEnabled(); });
    }
};

void BM_ShareShow(benchmark::State& state) {
    const bool unbroken = state.range(0) == 0;
    QTemporaryDir dir;
    QByteArray text = test::unbrokenText(kMegabyte).toLatin1();
    if (!unbroken)
        text = spaced(text);
    QFile file(dir.filePath("shared.txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return state.SkipWithError("could not write the shared file");
    file.close();
    double showMs = 0, gap = 0;
    GapMeter gaps;
    for (auto _ : state) {
        QElapsedTimer took;
        gaps.start();
        took.start();
        Sheet sheet(file.fileName());
        test::PaintProbe* probe = test::PaintProbe::of(sheet.box());
        if (!sheet.shown(probe))
            return state.SkipWithError("the text was not shown");
        showMs += took.nsecsElapsed() / 1e6;
        gap = qMax(gap, gaps.stopMs());
        if (sheet.box()->text().size() != text.size())
            return state.SkipWithError("the shown text differs");
    }
    state.counters["show_ms"] = showMs / double(state.iterations());
    state.counters["longest_gap_ms"] = gap;
}
// 0: base64, no break opportunity; 1: the anchor, a blank every 8 characters.
BENCHMARK(BM_ShareShow)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShareMemory(benchmark::State& state) {
    constexpr qsizetype kShare = 64 * kMegabyte;
    QTemporaryDir dir;
    QFile file(dir.filePath("shared.txt"));
    {
        const QByteArray block = test::unbrokenText(kMegabyte).toLatin1();
        if (!file.open(QIODevice::WriteOnly))
            return state.SkipWithError("could not write the shared file");
        for (qsizetype written = 0; written < kShare; written += block.size())
            file.write(block);
        file.close();
    }
    double shownMib = 0;
    for (auto _ : state) {
        Sheet sheet(file.fileName());
        test::PaintProbe* probe = test::PaintProbe::of(sheet.box());
        const qint64 before = statusKilobytes("VmRSS:");
        if (!resetPeak())
            return state.SkipWithError("the peak resident size cannot be reset here");
        if (!sheet.shown(probe))
            return state.SkipWithError("the text was not shown");
        shownMib = double(statusKilobytes("VmHWM:") - before) / 1024;
        if (sheet.box()->text().size() != kShare)
            return state.SkipWithError("the shown text differs");
    }
    state.counters["share_mib"] = double(kShare) / kMegabyte;
    state.counters["shown_peak_mib"] = shownMib;
}
BENCHMARK(BM_ShareMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
