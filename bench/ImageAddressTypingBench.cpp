// Typing into the image list's address field ("Or paste image URLs"), offscreen: lists of 1,000
// addresses, one a line, pasted with Ctrl+V: short ones (37 characters each) and ones as a CDN gives
// them (about 110), beside their anchor in the same run, interleaved, one address pasted the same way. Each
// round types 10 keys at the end of each field and deletes them again, each key until the field is painted.
// "keyMs" is the mean time of a key, "gapMs" the longest the window's thread went without turning its event
// loop while typing. Goal: a key well within a frame (16 ms) whatever the list's length.
#include "app/output-editing/ImageListEditor.h"
#include "app/output-editing/OutputEditingSession.h"
#include "app/outputs/RemoteImageLoader.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/FakeSyncEngine.h"

#include <QApplication>
#include <QClipboard>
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
#include <string>
#include <vector>

namespace {

using namespace cadrel;
using bench::GapMeter;
using bench::PaintCounter;

QString addressList(int count, bool cdn = false) {
    QStringList addresses;
    for (int i = 1; i <= count; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 4, 10, QChar(u'0'));
        addresses << (cdn ? QStringLiteral("https://cdn.images.test/uploads/2026/12/"
                                           "a1b2c3d4-e5f6-7890-abcd-ef012345%1/picture-%1.png?w=1600&q=80")
                                .arg(number)
                          : QStringLiteral("https://images.test/picture-%1.png").arg(number));
    }
    return addresses.join(u'\n');
}

// The image list over a store on disk and a client that is never reached while typing.
struct ImageList : bench::OfflineClient {
    QNetworkAccessManager network;
    QTemporaryDir dir;
    app::RemoteImageLoader loader{&network, dir.filePath(QStringLiteral("images"))};
    test::FakeSyncEngine sync;
    core::LocalWrites writes{*store, sync};
    app::OutputEditingSession session{api, writes, network};
    app::ImageListEditor editor{session, loader};
    PaintCounter counter;

    explicit ImageList(const QString& list) {
        editor.resize(600, 400);
        bench::pasteInto(editor, editor.bulkField(), list, counter);
    }

    std::pair<double, double> type(int keys, GapMeter& gaps) {
        return bench::typeAndDelete(editor, keys, counter, gaps);
    }
};

void BM_TypingInTheAddressList(benchmark::State& state) {
    constexpr int kKeys = 10;
    const QString lists[] = {addressList(1000), addressList(1000, true), addressList(1)};
    const char* names[] = {"1000short", "1000cdn", "1address"};
    std::vector<std::unique_ptr<ImageList>> fields;
    for (const QString& list : lists) {
        fields.push_back(std::make_unique<ImageList>(list));
        if (fields.back()->editor.bulkField()->text() != list) {
            state.SkipWithError("the pasted list did not come back whole");
            return;
        }
    }
    GapMeter gaps;
    double keyMs[3] = {}, gapMs[3] = {};
    for (auto _ : state) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const auto [ms, gap] = fields[i]->type(kKeys, gaps);
            keyMs[i] += ms;
            gapMs[i] = std::max(gapMs[i], gap);
        }
    }
    const double rounds = double(state.iterations());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]->editor.bulkField()->text() != lists[i])
            state.SkipWithError("the typed list did not come back");
        state.counters[std::string("keyMs_") + names[i]] = keyMs[i] / rounds;
        state.counters[std::string("gapMs_") + names[i]] = gapMs[i];
    }
}
BENCHMARK(BM_TypingInTheAddressList)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
