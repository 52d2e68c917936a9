// The Quick Panel's appearance as the user sees it: from the hot key's press to the panel's first
// paint, in the composed application signed in over a realistic library of 20,000 prompts
// (tests/support/RealisticCorpus), on an X server. Each press follows a change to the library
// while the panel was hidden (a prompt saved, as a pull or an edit would). Anchor in the same run:
// a bare Qt tool window with a search field and seven rows, shown and painted the same way.
// Target: <= 100 ms at 20,000 prompts.
//
//   xvfb-run -a -s "-screen 0 1440x900x24" env QT_QPA_PLATFORM=xcb build/bench/bench_QuickPanelShowBench
#include "bench/SignedInApplication.h"

#include "app/quickpanel/QuickPanelController.h"
#include "app/quickpanel/QuickPanelWindow.h"
#include "tests/support/RealisticCorpus.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace cadrel;

namespace {

constexpr int kPrompts = 20000;
// Longer than the panel's wait for a quiet library before it brings hidden results up to date.
constexpr int kQuietMs = 1200;

// Whether a widget of a window that `isPanel` accepts has painted since the last reset.
class PanelPaint : public QObject {
public:
    explicit PanelPaint(std::function<bool(QWidget*)> isPanel) : m_isPanel(std::move(isPanel)) {
        qApp->installEventFilter(this);
    }
    ~PanelPaint() override { qApp->removeEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            m_isPanel(static_cast<QWidget*>(watched)->window()))
            painted = true;
        return false;
    }

private:
    std::function<bool(QWidget*)> m_isPanel;
};

bool onX(benchmark::State& state) {
    if (qgetenv("QT_QPA_PLATFORM") == "xcb")
        return true;
    state.SkipWithError("needs an X server: QT_QPA_PLATFORM=xcb under xvfb-run");
    return false;
}

// Prepared as the application prepares it once its start is over.
void BM_HotKeyToPaintedPanel(benchmark::State& state) {
    if (!onX(state))
        return;
    bench::SignedInApplication composed([](core::LibraryStore& store, qint64 userId) {
        test::RealisticCorpus::fill(store, test::RealisticCorpus::generate(kPrompts));
        store.setMetadata(QString::number(userId), QStringLiteral("sync.ownerUserId"));
    });
    app::QuickPanelController& panel = *composed.services().quickPanel();
    panel.prepare();
    core::LibraryStore& store = *composed.services().libraryStore();
    const QList<core::CachedPromptPtr> live = store.allPrompts();
    PanelPaint paint([](QWidget* window) { return qobject_cast<app::QuickPanelWindow*>(window) != nullptr; });
    int n = 0;
    for (auto _ : state) {
        const core::CachedPromptPtr prompt = live.at(live.size() / 3 + n % 11);
        prompt->setTitle(QStringLiteral("Changed while hidden %1").arg(++n));
        prompt->setLocalModifiedAt(QDateTime::currentDateTimeUtc());
        store.save();
        bench::spinFor(kQuietMs);
        paint.painted = false;
        QElapsedTimer clock;
        clock.start();
        composed.hotKey->press();
        bench::spinUntil([&] { return paint.painted; }, "the panel's first paint");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        panel.hide();
        bench::spinFor(200);
    }
    state.counters["prompts"] = kPrompts;
}
BENCHMARK(BM_HotKeyToPaintedPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Anchor: a bare frameless tool window with a search field and seven rows.
void BM_BareToolWindowShown(benchmark::State& state) {
    if (!onX(state))
        return;
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit(&window));
    auto* rows = new QListWidget(&window);
    for (int i = 0; i < 7; ++i)
        rows->addItem(QStringLiteral("Result %1").arg(i));
    layout->addWidget(rows);
    window.resize(720, 440);
    window.winId();
    PanelPaint paint([&window](QWidget* w) { return w == &window; });
    for (auto _ : state) {
        paint.painted = false;
        QElapsedTimer clock;
        clock.start();
        window.show();
        window.raise();
        window.activateWindow();
        bench::spinUntil([&] { return paint.painted; }, "the bare window's first paint");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        window.hide();
        bench::spinFor(200);
    }
}
BENCHMARK(BM_BareToolWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A phrase typed into the shown panel a key at a time, each key sent through the window system's
// input path to the panel's window once the previous key's results are painted and a moment has
// passed (as a typist's keys come): from the key to the panel painted with its results. Then the
// same keys deleted again. Each round follows a prompt saved while the panel was hidden.
// range(0): prompts in the library.
std::vector<double> typeIntoPanel(QWindow* window, const std::function<bool()>& painted,
                                  const std::function<void()>& arm) {
    const QString phrase = QStringLiteral("write a short email");
    std::vector<double> ms;
    auto key = [&](Qt::Key code, const QString& text) {
        bench::spinFor(40);
        arm();
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(window, code, Qt::NoModifier);
        Q_UNUSED(text);
        bench::spinUntil(painted, "the results' paint");
        bench::drainEvents();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    };
    for (const QChar c : phrase)
        key(c == u' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (c.unicode() - u'a')), QString(c));
    for (qsizetype i = 0; i < phrase.size(); ++i)
        key(Qt::Key_Backspace, {});
    return ms;
}

void reportKeys(benchmark::State& state, const std::string& name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters[name + "_median_ms"] = ms[ms.size() / 2];
    state.counters[name + "_p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters[name + "_slowest_ms"] = ms.back();
}

// Anchor: a bare tool window whose seven rows show the typed text.
struct BareTypingWindow {
    QWidget window{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint};
    QLineEdit* field = new QLineEdit(&window);
    QListWidget* rows = new QListWidget(&window);
    PanelPaint paint{[this](QWidget* w) { return w == &window; }};

    BareTypingWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        for (int i = 0; i < 7; ++i)
            rows->addItem(QStringLiteral("Result %1").arg(i));
        layout->addWidget(rows);
        QObject::connect(field, &QLineEdit::textEdited, rows, [this](const QString& text) {
            for (int i = 0; i < rows->count(); ++i)
                rows->item(i)->setText(QStringLiteral("%1 %2").arg(text).arg(i));
        });
        window.resize(720, 540);
    }
    std::vector<double> type() {
        paint.painted = false;
        window.show();
        window.raise();
        window.activateWindow();
        field->setFocus();
        bench::spinUntil([&] { return paint.painted; }, "the bare window's first paint");
        bench::spinFor(300);
        std::vector<double> ms = typeIntoPanel(
            window.windowHandle(), [&] { return paint.painted; }, [&] { paint.painted = false; });
        window.hide();
        bench::spinFor(200);
        return ms;
    }
};

// The panel and its anchor typed into in turn, each iteration.
void BM_KeystrokesInPanel(benchmark::State& state) {
    if (!onX(state))
        return;
    const int prompts = int(state.range(0));
    bench::SignedInApplication composed([prompts](core::LibraryStore& store, qint64 userId) {
        test::RealisticCorpus::fill(store, test::RealisticCorpus::generate(prompts));
        store.setMetadata(QString::number(userId), QStringLiteral("sync.ownerUserId"));
    });
    app::QuickPanelController& panel = *composed.services().quickPanel();
    panel.prepare();
    core::LibraryStore& store = *composed.services().libraryStore();
    const QList<core::CachedPromptPtr> live = store.allPrompts();
    PanelPaint paint([](QWidget* window) { return qobject_cast<app::QuickPanelWindow*>(window) != nullptr; });
    BareTypingWindow bare;
    std::vector<double> all, anchor;
    int n = 0;
    for (auto _ : state) {
        // A prompt saved while the panel was hidden, so no round finds what the one before searched.
        const core::CachedPromptPtr prompt = live.at(live.size() / 3 + n % 11);
        prompt->setTitle(QStringLiteral("Changed while hidden %1").arg(++n));
        prompt->setLocalModifiedAt(QDateTime::currentDateTimeUtc());
        store.save();
        bench::spinFor(kQuietMs);
        paint.painted = false;
        composed.hotKey->press();
        bench::spinUntil([&] { return paint.painted; }, "the panel's first paint");
        bench::spinFor(300);
        const std::vector<double> ms = typeIntoPanel(
            panel.panel()->windowHandle(), [&] { return paint.painted; }, [&] { paint.painted = false; });
        all.insert(all.end(), ms.begin(), ms.end());
        state.SetIterationTime(*std::max_element(ms.begin(), ms.end()) / 1e3);
        panel.hide();
        bench::spinFor(200);
        const std::vector<double> bareMs = bare.type();
        anchor.insert(anchor.end(), bareMs.begin(), bareMs.end());
    }
    reportKeys(state, "key", all);
    reportKeys(state, "anchor_bare_key", anchor);
    state.counters["prompts"] = prompts;
}
BENCHMARK(BM_KeystrokesInPanel)
    ->Arg(20000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
