// The Playground under an endless stream, as fast as loopback carries it (the stand-in OpenRouter
// on its own thread): both panes composed as the window composes them, 1024x700. Measured while the
// answer grows to 950,000 characters (near the 1,000,000 a run keeps, where each refresh of the
// response pane has the most text behind it): the longest gap of the window's event loop; then
// Stop, posted as a click is the moment the answer reaches that size, until the run is over and the
// button painted "Run" again. One word without a blank (letters only), and, in the same run,
// interleaved, the same stream made of words.
// Anchor in the same run: a bare QPlainTextEdit taking the word stream from the same client, the
// new text appended at most every 100 ms as the pane does, stopped by aborting the stream.
// Target: Stop and the longest gap under 100 ms.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_PlaygroundStreamBench
#include "app/outputs/RemoteImageLoader.h"
#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundEditorPane.h"
#include "app/playground/PlaygroundHistoryStore.h"
#include "app/playground/PlaygroundModel.h"
#include "app/playground/PlaygroundResponsePane.h"
#include "bench/GapMeter.h"
#include "bench/SignedInApplication.h"
#include "core/api/APIClient.h"
#include "core/models/TextRules.h"
#include "core/openrouter/ModelCatalog.h"
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/OpenRouterKey.h"
#include "core/openrouter/OpenRouterStream.h"
#include "core/openrouter/StreamLimits.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/FakeOpenRouter.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/MemoryTokenStore.h"
#include "theme/LongTextEdit.h"

#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace cadrel;

constexpr qsizetype kGrownTo = 950'000;

struct Playground {
    QTemporaryDir dir;
    test::FakeOpenRouter openRouter;
    test::FakeService service;
    test::FakeService::Account account = service.addSignedInUser();
    QNetworkAccessManager network;
    core::OpenRouterClient client{network, openRouter.root()};
    core::ModelCatalog catalog{network, openRouter.root()};
    QString storedKey = QStringLiteral("sk-or-v1-bench");
    core::OpenRouterKey key{{[this] { return std::optional(storedKey); },
                             [this](const QString& k) { storedKey = k; }, [this] { storedKey.clear(); }}};
    core::LibraryStore store{core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store"))};
    core::APIClient api{core::APIClientConfig{service.baseUrl(), "macos", "CadrelBench", "1.0"}, &network,
                        std::make_unique<test::MemoryTokenStore>(account.token)};
    app::PlaygroundHistoryStore history{dir.filePath("history.json")};
    test::FakeSyncEngine sync;
    app::RemoteImageLoader images{&network, dir.filePath("images")};
    core::LocalWrites writes{store, sync};
    app::PlaygroundModel model;
    app::PlaygroundController controller{
        model, app::PlaygroundServices{client, catalog, key, writes, api, network, history, {images}}};
    QWidget window;
    app::PlaygroundEditorPane* editor = new app::PlaygroundEditorPane(controller, &window);
    app::PlaygroundResponsePane* response = new app::PlaygroundResponsePane(controller, &window);

    Playground() {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(editor);
        row->addWidget(response);
        window.resize(1024, 700);
        window.show();
        editor->userEditor()->setPlainText(QStringLiteral("Go on forever"));
    }
};

// Counts the paint events a widget receives once `counting` says so.
class Paints : public QObject {
public:
    Paints(QWidget* watched, std::function<bool()> counting) : m_counting(std::move(counting)) {
        watched->installEventFilter(this);
    }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_counting())
            ++count;
        return false;
    }

private:
    std::function<bool()> m_counting;
};

struct Figures {
    std::vector<double> stopMs, gapMs;
};

// One run until the answer holds kGrownTo characters, then Stop. The click is posted from the
// moment the text crosses that size (so a fast stream cannot reach the cap first) and timed from
// then until the run is over and the button has painted after it.
void streamAndStop(Playground& p, bool oneWord, Figures& figures) {
    p.openRouter.queueEndlessChat(oneWord ? &test::FakeOpenRouter::oneWordBurst
                                          : &test::FakeOpenRouter::wordBurst);
    QPushButton* button = p.editor->runButton();
    bool crossed = false;
    QElapsedTimer clock;
    const QMetaObject::Connection watch =
        QObject::connect(&p.model, &app::PlaygroundModel::responseTextGrew, button, [&] {
            if (crossed || p.model.responseText().size() < kGrownTo)
                return;
            crossed = true;
            clock.start();
            QTimer::singleShot(0, button, [button] { button->click(); });
        });
    Paints paints(button, [&] { return crossed && !p.model.isRunning(); });
    bench::GapMeter gaps;
    button->click();
    gaps.start();
    bench::spinUntil([&] { return crossed || !p.model.isRunning(); }, "the answer to grow");
    if (!crossed)
        qFatal("the run ended before it was stopped");
    bench::spinUntil([&] { return !p.model.isRunning() && paints.count > 0; }, "the stop");
    figures.stopMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    figures.gapMs.push_back(gaps.stopMs());
    QObject::disconnect(watch);
    if (p.model.responseText().size() >= core::StreamLimits{}.maxAnswerCharacters)
        qFatal("the answer reached the cap before Stop was taken");
    bench::spinFor(300);
}

// The anchor: the same client's word stream into a bare editor, stopped the same way.
void bareStreamAndStop(Playground& p, Figures& figures) {
    p.openRouter.queueEndlessChat(&test::FakeOpenRouter::wordBurst);
    QPlainTextEdit bare;
    bare.resize(512, 700);
    bare.show();
    QString arrived;
    qsizetype total = 0;
    QTimer refresh;
    refresh.setSingleShot(true);
    refresh.setInterval(app::PlaygroundResponsePane::kStreamRefreshMs);
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        QTextCursor end(bare.document());
        end.movePosition(QTextCursor::End);
        end.insertText(std::exchange(arrived, {}));
    });
    core::OpenRouterStream* stream = p.client.stream(p.storedKey, QStringLiteral("openai/gpt-4o-mini"),
                                                     QStringLiteral("Go on"), 0.7, 2048, false, &bare);
    bool running = true;
    bool crossed = false;
    QElapsedTimer clock;
    QObject::connect(stream, &core::OpenRouterStream::textReceived, &bare, [&](const QString& text) {
        if (!running)
            return;
        arrived += text;
        total += text.size();
        if (!refresh.isActive())
            refresh.start();
        if (!crossed && total >= kGrownTo) {
            crossed = true;
            clock.start();
            QTimer::singleShot(0, &bare, [&] {
                running = false;
                stream->abort();
                refresh.stop();
                bare.viewport()->update();
            });
        }
    });
    Paints paints(bare.viewport(), [&] { return !running; });
    bench::GapMeter gaps;
    gaps.start();
    bench::spinUntil([&] { return !running && paints.count > 0; }, "the bare stop");
    figures.stopMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    figures.gapMs.push_back(gaps.stopMs());
    bench::spinFor(300);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(benchmark::State& state, const std::string& name, const Figures& f) {
    state.counters[name + "_stop_median_ms"] = median(f.stopMs);
    state.counters[name + "_stop_max_ms"] = *std::max_element(f.stopMs.begin(), f.stopMs.end());
    state.counters[name + "_gap_median_ms"] = median(f.gapMs);
    state.counters[name + "_gap_max_ms"] = *std::max_element(f.gapMs.begin(), f.gapMs.end());
}

// Each iteration: one word, words, and the bare anchor, in an order that turns.
void BM_EndlessStreamStop(benchmark::State& state) {
    Playground p;
    Figures oneWord, words, bare;
    int turn = 0;
    for (auto _ : state) {
        for (int step = 0; step < 3; ++step) {
            switch ((step + turn) % 3) {
            case 0:
                streamAndStop(p, true, oneWord);
                break;
            case 1:
                streamAndStop(p, false, words);
                break;
            case 2:
                bareStreamAndStop(p, bare);
                break;
            }
        }
        ++turn;
        state.SetIterationTime(oneWord.stopMs.back() / 1e3);
    }
    report(state, "one_word", oneWord);
    report(state, "words", words);
    report(state, "anchor_bare", bare);
}
BENCHMARK(BM_EndlessStreamStop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The response pane's summary at the end of such a stream: what one refresh spends counting the
// characters, with the count kept as the text arrives (the last 4,096 characters new), beside
// counting the whole text as each refresh once did.
QString grownText() {
    QString text;
    text.reserve(kGrownTo);
    while (text.size() < kGrownTo)
        text +=
            QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn");
    return text;
}

void BM_SummaryAfterAPiece(benchmark::State& state) {
    const QString text = grownText();
    const QString piece = text.right(4096);
    app::PlaygroundModel model;
    model.appendResponseText(text);
    benchmark::DoNotOptimize(model.runSummary());
    for (auto _ : state) {
        model.appendResponseText(piece);
        benchmark::DoNotOptimize(model.runSummary());
        if (model.responseText().size() > 4 * kGrownTo) {
            state.PauseTiming();
            model.clearResponse();
            model.appendResponseText(text);
            benchmark::DoNotOptimize(model.runSummary());
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SummaryAfterAPiece)->Unit(benchmark::kMicrosecond);

void BM_AnchorWholeTextCount(benchmark::State& state) {
    const QString text = grownText();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::TextRules::characterCount(text));
}
BENCHMARK(BM_AnchorWholeTextCount)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
