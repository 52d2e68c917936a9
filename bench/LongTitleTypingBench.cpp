// Typing into the prompt form's title, offscreen at 1024x700, the form as the editor shows it (its
// model and refresh on every key): a title of 1 MB with no break opportunity (base64, pasted with
// Ctrl+V), beside its anchor in the same run, interleaved, a title of 1,000 characters of the same.
// Each round types 10 keys at the end of each title and deletes them again, each key until the
// field is painted. "keyMs" is the mean time of a key, "gapMs" the longest the window's thread went
// without turning its event loop while typing; "pasteMs" the paste of the long title until painted.
// Goals: a key well within a frame (16 ms) whatever the title's length, no gap over 100 ms. A
// field that lays out its whole line (QLineEdit) took 0.4-1.3 s a key on the same 1 MB title.
#include "app/editor/EditorServices.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "app/library-model/NewPromptSeed.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/ai/AIServiceRequest.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/editor/FakeSampleOutputSource.h"
#include "tests/support/LongTextProbe.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include "bench/GapMeter.h"
#include "bench/OfflineClient.h"
#include "bench/PaintedKeys.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace cadrel;
using bench::GapMeter;
using bench::PaintCounter;
using bench::press;

// The editor's services over a store on disk and a client that is never reached while typing.
struct Editor : bench::OfflineClient {
    QNetworkAccessManager network;
    core::AIServiceRequest ai{api, network};
    core::SyncCoordinator sync{&api, store.get()};
    core::LocalWrites writes{*store, sync};
    QTemporaryDir dir;
    app::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    app::AppSettings settings{defaults};
    test::FakeSampleOutputSource source;
    app::PromptFormView form{app::NewPromptSeed::blank(),
                             app::EditorServices{*store, api, ai, writes, settings, source, nullptr}};
    PaintCounter counter;

    explicit Editor(const QString& title, double* pasteMs) {
        form.resize(1024, 700);
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        form.activateWindow();
        (void)QTest::qWaitForWindowActive(&form);
        qApp->installEventFilter(&counter);
        form.titleField()->setFocus();
        QGuiApplication::clipboard()->setText(title);
        QElapsedTimer took;
        took.start();
        press(Qt::Key_V, Qt::ControlModifier, counter);
        if (pasteMs)
            *pasteMs = double(took.nsecsElapsed()) / 1e6;
        qApp->removeEventFilter(&counter);
    }

    std::pair<double, double> type(int keys, GapMeter& gaps) {
        return bench::typeAndDelete(form, keys, counter, gaps);
    }
};

void BM_TypingInATitle(benchmark::State& state) {
    constexpr qsizetype kLong = 1024 * 1024;
    constexpr qsizetype kAnchor = 1000;
    constexpr int kKeys = 10;
    const QString longTitle = test::unbrokenText(kLong);
    const QString anchorTitle = longTitle.left(kAnchor);
    double pasteMs = 0;
    Editor longForm(longTitle, &pasteMs);
    Editor anchorForm(anchorTitle, nullptr);
    if (longForm.form.titleField()->text() != longTitle ||
        anchorForm.form.titleField()->text() != anchorTitle) {
        state.SkipWithError("the pasted title did not come back whole");
        return;
    }
    GapMeter gaps;
    double longMs = 0, anchorMs = 0, longGap = 0, anchorGap = 0;
    for (auto _ : state) {
        const auto [lms, lgap] = longForm.type(kKeys, gaps);
        const auto [ams, agap] = anchorForm.type(kKeys, gaps);
        longMs += lms;
        anchorMs += ams;
        longGap = std::max(longGap, lgap);
        anchorGap = std::max(anchorGap, agap);
    }
    if (longForm.form.model().title != longTitle || anchorForm.form.model().title != anchorTitle)
        state.SkipWithError("the typed title did not come back");
    const double rounds = double(state.iterations());
    state.counters["pasteMs_1MB"] = pasteMs;
    state.counters["keyMs_1MB"] = longMs / rounds;
    state.counters["keyMs_1000"] = anchorMs / rounds;
    state.counters["gapMs_1MB"] = longGap;
    state.counters["gapMs_1000"] = anchorGap;
}
BENCHMARK(BM_TypingInATitle)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// A title of 20,000 lines pasted with their CR LF line ends (a list copied from a Windows file), each
// line end one blank standing in for both characters; beside the same anchor, interleaved. Reading
// the whole text back after each key cost 13 ms a key here.
void BM_TypingInATitleOfManyLines(benchmark::State& state) {
    constexpr int kLines = 20000;
    constexpr qsizetype kAnchor = 1000;
    constexpr int kKeys = 10;
    const QString longTitle = QStringLiteral("item of a list\r\n").repeated(kLines);
    const QString anchorTitle = test::unbrokenText(kAnchor);
    double pasteMs = 0;
    Editor longForm(longTitle, &pasteMs);
    Editor anchorForm(anchorTitle, nullptr);
    if (longForm.form.titleField()->text() != longTitle ||
        anchorForm.form.titleField()->text() != anchorTitle) {
        state.SkipWithError("the pasted title did not come back whole");
        return;
    }
    GapMeter gaps;
    double longMs = 0, anchorMs = 0, longGap = 0;
    for (auto _ : state) {
        const auto [lms, lgap] = longForm.type(kKeys, gaps);
        const auto [ams, agap] = anchorForm.type(kKeys, gaps);
        longMs += lms;
        anchorMs += ams;
        longGap = std::max(longGap, lgap);
    }
    if (longForm.form.titleField()->text() != longTitle)
        state.SkipWithError("the typed title did not come back");
    const double rounds = double(state.iterations());
    state.counters["pasteMs_lines"] = pasteMs;
    state.counters["keyMs_lines"] = longMs / rounds;
    state.counters["keyMs_1000"] = anchorMs / rounds;
    state.counters["gapMs_lines"] = longGap;
}
BENCHMARK(BM_TypingInATitleOfManyLines)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
