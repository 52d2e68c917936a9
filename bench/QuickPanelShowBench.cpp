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
#include <QVBoxLayout>

#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
