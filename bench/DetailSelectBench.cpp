// Selecting a prompt whose body is 1 MB: the detail view shows it (text set, placeholders marked,
// first paint) and settles (everything it does afterwards is done: nothing is left for the event
// loop to run, and nothing arrives for the view within a quiet interval). Anchor in the same run:
// a bare QPlainTextEdit of the same size given the same text, painted and settled the same way.
// Refreshing the same prompt (a store change that leaves its text alone) must not mark the text
// again.
#include "app/common/PromptCopier.h"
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

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/ComposedLibraryWindow.h"
#include "bench/DetailBenchServices.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace cadrel;

constexpr qsizetype kBodyBytes = 1024 * 1024;

QString megabyteBody(int seed) {
    const QString line =
        QStringLiteral("Review the {{language}} diff line by line and list every risky change %1.\n");
    QString body;
    body.reserve(kBodyBytes + line.size());
    for (int i = 0; body.size() < kBodyBytes; ++i)
        body += line.arg(seed * 100000 + i);
    return body;
}

struct Fixture : bench::DetailBenchServices {
    Fixture()
        : DetailBenchServices([](core::LibraryStore& store) {
              store.transaction([&] {
                  for (int id = 1; id <= 2; ++id) {
                      core::CachedPrompt::Attributes a;
                      a.id = id;
                      a.title = QStringLiteral("Large prompt %1").arg(id);
                      a.promptText = megabyteBody(id);
                      a.createdAt = QStringLiteral("2026-01-02T03:04:05Z");
                      store.insert(std::make_shared<core::CachedPrompt>(a));
                  }
              });
          }) {}
    app::DetailServices services() { return detail(); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// Notes when the last event for a widget (or anything it owns) arrived.
class ActivityWatch : public QObject {
public:
    explicit ActivityWatch(QWidget* watched) : m_watched(watched) {
        qApp->installEventFilter(this);
        m_clock.start();
    }
    ~ActivityWatch() override { qApp->removeEventFilter(this); }
    qint64 lastEventMs() const { return m_last; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    bool eventFilter(QObject* receiver, QEvent*) override {
        for (QObject* o = receiver; o; o = o->parent()) {
            if (o == m_watched) {
                m_last = m_clock.elapsed();
                break;
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_watched;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

// Runs the event loop until nothing is ready and nothing has come for the widget for a quiet
// interval (work it put off with a timer included); returns the nanoseconds from `since` to the
// moment the loop last ran out of work for it.
qint64 settledAfter(const QElapsedTimer& since, QWidget* widget) {
    constexpr int kQuietMs = 300;
    ActivityWatch watch(widget);
    qint64 settled = 0;
    for (;;) {
        while (QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
        }
        settled = since.nsecsElapsed();
        const qint64 quietFrom = watch.elapsedMs();
        QEventLoop quiet;
        QTimer::singleShot(kQuietMs, &quiet, &QEventLoop::quit);
        quiet.exec();
        if (watch.lastEventMs() <= quietFrom)
            return settled;
    }
}

void settleFully(QWidget* widget) {
    QElapsedTimer clock;
    clock.start();
    settledAfter(clock, widget);
}

// A bare editor over the same two texts: what showing the text costs at least.
struct BareEditor {
    QPlainTextEdit edit;
    explicit BareEditor(QSize size) {
        edit.setReadOnly(true);
        edit.resize(size);
        edit.show();
        settleFully(&edit);
    }
    qint64 showNs(const QString& text) {
        QElapsedTimer clock;
        clock.start();
        edit.setPlainText(text);
        edit.repaint();
        return settledAfter(clock, &edit);
    }
};

// The library window (list, sidebar, detail column), its detail column showing the detail view as
// the application registers it: a new view for each selected prompt.
struct LibraryWithDetail {
    bench::ComposedLibraryWindow window;
    explicit LibraryWithDetail(Fixture& f) : window(*f.store) {
        window.views.setDetail(app::LibraryViewRegistry::DetailMode::view,
                               [&f](const app::LibraryViewRegistry::DetailRequest& request, QWidget* parent) {
                                   return new app::PromptDetailView(f.services(), request.prompt, {}, parent);
                               });
        window.view.show();
        settleFully(&window.view);
    }
    // A selection arrives in an event the loop delivers (a click or a key in the list), as in the
    // application: what it lets go of with deleteLater (the previous view and its document) goes on
    // the loop's next pass, before the new body is loaded. Made outside any event, the old views
    // would stay until the program ends and every body would load into memory never used before.
    void selectFromLoop(qint64 id) {
        posted.start();
        QMetaObject::invokeMethod(
            &window.view,
            [this, id] {
                window.view.controller().state().setSelectedPromptID(id);
                selectedNs = posted.nsecsElapsed();
            },
            Qt::QueuedConnection);
    }
    QElapsedTimer posted;
    // From posting the last selection until it was made (the new view built and shown).
    qint64 selectedNs = 0;
};

// A prompt chosen in the library's list: from the selection until the window has painted the new
// detail view and settled, beside the bare editor of the body's size given the same text.
void BM_SelectLargePrompt(benchmark::State& state) {
    Fixture& f = fixture();
    LibraryWithDetail library(f);
    library.selectFromLoop(1);
    settleFully(&library.window.view);
    auto* detail = library.window.view.findChild<app::PromptDetailView*>();
    if (!detail)
        qFatal("the detail column shows no detail view");
    auto* body = detail->findChild<QPlainTextEdit*>(QStringLiteral("promptBody"));
    if (!body)
        qFatal("the detail view shows no body");
    BareEditor bare(body->size());
    bare.showNs(f.store->prompt(1)->promptText());
    qint64 next = 2;
    double selectNs = 0;
    double settledNs = 0;
    double bareNs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        library.selectFromLoop(next);
        const qint64 settled = settledAfter(clock, &library.window.view);
        selectNs += double(library.selectedNs);
        settledNs += double(settled);
        state.SetIterationTime(double(settled) / 1e9);
        state.PauseTiming();
        bareNs += double(bare.showNs(f.store->prompt(next)->promptText()));
        state.ResumeTiming();
        next = next == 1 ? 2 : 1;
    }
    const double n = double(state.iterations()) * 1e6;
    // The selection itself (the new view built and shown), then until it has painted and settled.
    state.counters["selected_ms"] = selectNs / n;
    state.counters["settled_ms"] = settledNs / n;
    state.counters["bare_editor_ms"] = bareNs / n;
    state.counters["ratio"] = settledNs / bareNs;
    state.counters["bodyBytes"] = double(kBodyBytes);
}
BENCHMARK(BM_SelectLargePrompt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A new detail view (the prompt's own window, or the first selection) up to its first paint.
void BM_OpenLargePrompt(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        app::PromptDetailView view(f.services(), f.store->prompt(1));
        view.resize(900, 800);
        view.show();
        view.repaint();
        state.PauseTiming();
        settleFully(&view);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLargePrompt)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same prompt shown again (a store change to another field): the text is not marked again.
void BM_RefreshSameLargePrompt(benchmark::State& state) {
    Fixture& f = fixture();
    app::PromptDetailView view(f.services(), f.store->prompt(1));
    view.resize(900, 800);
    view.show();
    settleFully(&view);
    for (auto _ : state) {
        view.setPrompt(f.store->prompt(1));
        view.repaint();
        settle();
    }
}
BENCHMARK(BM_RefreshSameLargePrompt)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
