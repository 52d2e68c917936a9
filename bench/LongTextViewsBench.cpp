// Views that show a long text as it is, offscreen at 1024x700, each beside its anchor in the same
// run: the same text with a blank every 8 characters. "shownMs" is from giving the view its text
// until it is painted, "doneMs" until the text is measured or laid out to its end, "gapMs" the
// longest the window's thread went without turning its event loop in all of it. Goals: each within
// 2x of its anchor, no gap over 100 ms.
// - The version diff of a prompt whose body is one line (256 KB, 1 MB) that changed: the rows set
//   until painted, until every row is measured, then jumped to the end and painted.
// - The Playground's "Save as Prompt" sheet over a 1,000,000-character answer, opened until painted,
//   then the answer scrolled to its end until painted there ("endMs").
// - The detail header over a description of one line of 1 MB, given the prompt until painted, then
//   the description scrolled to its end until painted there.
// - The Versions tab's card over a version whose description is one line of 1 MB, the version chosen
//   (its details already read from the service) until painted, then the description scrolled to its
//   end until painted there.
// - A markdown sample output of one paragraph (1 MB; 4 MB of words), given as the detail gives a
//   prompt's stored output until the paragraph's text is painted, then until it is laid out to its
//   end.
#include "app/detail/DetailHeader.h"
#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/MarkdownBlockList.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "app/playground/SaveAsPromptSheet.h"
#include "app/playground/SaveRunAsPrompt.h"
#include "app/versions/DiffRowsCanvas.h"
#include "app/versions/DiffView.h"
#include "app/versions/VersionHistoryModel.h"
#include "app/versions/VersionHistoryView.h"
#include "app/versions/VersionPreviewPane.h"
#include "app/versions/VersionsServices.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/models/Prompt.h"
#include "core/store/CachedPrompt.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/LongTextProbe.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/TemporaryStore.h"
#include "theme/LongTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include "bench/GapMeter.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using namespace cadrel;
using bench::GapMeter;

// `size` characters: base64's letters and digits (no break opportunity), or the same with a blank
// every 8 characters.
QString textOf(qsizetype size, bool unbroken, quint32 seed = 53) {
    QString text = test::unbrokenText(size, seed);
    if (!unbroken)
        for (qsizetype at = 7; at < text.size(); at += 8)
            text[at] = u' ';
    return text;
}

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Turns the event loop until `done` holds and then a few times more.
void turnUntil(const std::function<bool()>& done) {
    int after = 0;
    while (after < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        after += done() ? 1 : 0;
    }
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Scrolls `area` to its end and turns the event loop until its viewport has painted (`orElse`
// without an area; `window`, when given, is asked to update too): the milliseconds that took.
double scrolledToEndMs(QAbstractScrollArea* area, QWidget* orElse, QWidget* window = nullptr) {
    QElapsedTimer scrolling;
    scrolling.start();
    PaintCounter scrolled(area ? area->viewport() : orElse);
    if (area)
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    if (window)
        window->update();
    turnUntil([&] { return scrolled.paints > 0; });
    return msSince(scrolling);
}

// The shown and end times as means over the rounds, and the longest gap of any round.
void reportShownEndGap(benchmark::State& state, double shown, double end, double gap) {
    const double rounds = double(state.iterations());
    state.counters["shownMs"] = shown / rounds;
    state.counters["endMs"] = end / rounds;
    state.counters["gapMs"] = gap;
}

void BM_DiffOneLongLine(benchmark::State& state) {
    const qsizetype size = state.range(0) * 1024;
    const bool unbroken = state.range(1) == 0;
    const QString current = QStringLiteral("head\n") + textOf(size, unbroken, 2) + QStringLiteral("\ntail");
    const QString older = QStringLiteral("head\n") + textOf(size, unbroken, 1) + QStringLiteral("\ntail");
    double shown = 0, done = 0, jump = 0, gap = 0;
    GapMeter gaps;
    for (auto _ : state) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new app::DiffView(*QGuiApplication::clipboard(), {}, {}, QStringLiteral("Current"),
                                       QStringLiteral("Older"));
        layout->addWidget(view);
        window.resize(1024, 700);
        window.show();
        turnUntil([] { return true; });
        auto* canvas = view->findChild<app::DiffRowsCanvas*>();
        auto* scroll = view->findChild<QScrollArea*>();
        PaintCounter counter(canvas);
        QElapsedTimer took;
        gaps.start();
        took.start();
        view->setTexts(current, older);
        turnUntil([&] { return canvas->rows().size() == 3 && counter.paints > 0; });
        shown += msSince(took);
        turnUntil([&] { return canvas->measuredRows() == 3; });
        done += msSince(took);
        QElapsedTimer jumping;
        jumping.start();
        const int before = counter.paints;
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        turnUntil([&] { return counter.paints > before; });
        jump += msSince(jumping);
        gap = std::max(gap, gaps.stopMs());
    }
    const double rounds = double(state.iterations());
    state.counters["shownMs"] = shown / rounds;
    state.counters["doneMs"] = done / rounds;
    state.counters["jumpMs"] = jump / rounds;
    state.counters["gapMs"] = gap;
}
BENCHMARK(BM_DiffOneLongLine)
    ->ArgsProduct({{256, 1024}, {0, 1}})
    ->ArgNames({"KB", "blanks"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What scrolls to the end of the sheet's answer: its box when that scrolls, else the sheet's own
// scroll area.
QAbstractScrollArea* answerScrollArea(app::SaveAsPromptSheet& sheet) {
    const QList<QWidget*> boxes = sheet.findChildren<QWidget*>(QStringLiteral("sectionText"));
    if (auto* box = boxes.isEmpty() ? nullptr : qobject_cast<QAbstractScrollArea*>(boxes.last()))
        if (box->verticalScrollBar()->maximum() > 0)
            return box;
    return sheet.findChild<QScrollArea*>();
}

void BM_SaveAsPromptSheet(benchmark::State& state) {
    const bool unbroken = state.range(0) == 0;
    app::PlaygroundHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.userMessage = QStringLiteral("Say it");
    entry.model = QStringLiteral("openai/gpt-4o-mini");
    entry.responseText = textOf(1'000'000, unbroken);
    test::TemporaryStore temp;
    const auto store = temp.open();
    core::APIClient api(core::APIClientConfig{QUrl(QStringLiteral("http://127.0.0.1:9")),
                                              QStringLiteral("macos"), QStringLiteral("CadrelBench"),
                                              QStringLiteral("1.0")},
                        nullptr, std::make_unique<test::MemoryTokenStore>(QStringLiteral("token")));
    core::SyncCoordinator sync(&api, store.get());
    core::LocalWrites writes(*store, sync);
    QNetworkAccessManager network;
    double shown = 0, end = 0, gap = 0;
    GapMeter gaps;
    for (auto _ : state) {
        app::SaveRunAsPrompt save(entry, api, writes, network);
        QElapsedTimer took;
        gaps.start();
        took.start();
        app::SaveAsPromptSheet sheet(save);
        PaintCounter counter(&sheet);
        sheet.show();
        turnUntil([&] { return counter.paints > 0; });
        shown += msSince(took);
        // Then to the end of the answer, and painted there.
        end += scrolledToEndMs(answerScrollArea(sheet), &sheet);
        gap = std::max(gap, gaps.stopMs());
    }
    reportShownEndGap(state, shown, end, gap);
}
BENCHMARK(BM_SaveAsPromptSheet)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("blanks")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The detail header over a prompt whose description is one line of 1 MB: given the prompt until
// painted, then its description scrolled to the end and painted.
void BM_DetailHeaderDescription(benchmark::State& state) {
    const bool unbroken = state.range(0) == 0;
    core::CachedPrompt::Attributes attributes;
    attributes.id = 1;
    attributes.title = QStringLiteral("Blob");
    attributes.promptDescription = textOf(1024 * 1024, unbroken, 62);
    const core::CachedPrompt prompt(attributes);
    double shown = 0, end = 0, gap = 0;
    GapMeter gaps;
    for (auto _ : state) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* header = new app::DetailHeader;
        layout->addWidget(header);
        layout->addStretch(1);
        window.resize(1024, 700);
        window.show();
        turnUntil([] { return true; });
        PaintCounter counter(&window);
        QElapsedTimer took;
        gaps.start();
        took.start();
        header->setPrompt(prompt);
        window.update();
        turnUntil([&] { return counter.paints > 0; });
        shown += msSince(took);
        end +=
            scrolledToEndMs(header->findChild<QAbstractScrollArea*>(QStringLiteral("detailDescriptionText")),
                            &window, &window);
        gap = std::max(gap, gaps.stopMs());
    }
    reportShownEndGap(state, shown, end, gap);
}
BENCHMARK(BM_DetailHeaderDescription)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("blanks")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The Versions tab over a prompt saved twice, the second time with a description of one line of
// 1 MB: the version chosen until its card is painted, then the description scrolled to its end.
void BM_VersionCardDescription(benchmark::State& state) {
    const bool unbroken = state.range(0) == 0;
    test::FakeService fake;
    const test::FakeService::Account account = fake.addSignedInUser();
    test::TemporaryStore temp;
    const auto store = temp.open();
    core::APIClient api(core::APIClientConfig{fake.baseUrl(), QStringLiteral("macos"),
                                              QStringLiteral("CadrelBench"), QStringLiteral("1.0")},
                        nullptr, std::make_unique<test::MemoryTokenStore>(account.token));
    core::SyncCoordinator sync(&api, store.get());
    test::awaitTask(sync.prepareForUser(account.userId));
    core::LocalWrites writes(*store, sync);
    const app::VersionsServices services{api, *store, *QGuiApplication::clipboard(), writes};
    const qint64 id = fake.addPrompt(account.userId, {{"title", "Blob"}, {"prompt", "one"}});
    fake.updatePrompt(account.userId, id,
                      {{"description", textOf(1024 * 1024, unbroken, 62)}, {"prompt", "two"}});
    store->upsertFromServer(*core::Prompt::fromJson(*fake.prompt(account.userId, id)));
    const QJsonArray versions = fake.versions(account.userId, id);
    const qint64 latest = versions[0].toObject().value("id").toInteger();
    const qint64 oldest = versions[1].toObject().value("id").toInteger();

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new app::VersionHistoryView(services, id);
    layout->addWidget(view);
    window.resize(1024, 700);
    window.show();
    turnUntil([&] { return !view->model().isLoading() && view->model().versions().size() == 2; });
    theme::LongTextEdit* box = view->preview().descriptionBox();
    const auto shows = [&](qint64 version, bool description) {
        view->model().select(version);
        turnUntil([&] { return box->isVisible() == description && view->preview().isVisible(); });
    };
    // Each version's details read once, before anything is measured.
    shows(latest, true);
    double shown = 0, end = 0, gap = 0;
    GapMeter gaps;
    for (auto _ : state) {
        shows(oldest, false);
        PaintCounter counter(box->viewport());
        QElapsedTimer took;
        gaps.start();
        took.start();
        shows(latest, true);
        turnUntil([&] { return counter.paints > 0; });
        shown += msSince(took);
        end += scrolledToEndMs(box, box);
        gap = std::max(gap, gaps.stopMs());
    }
    reportShownEndGap(state, shown, end, gap);
}
BENCHMARK(BM_VersionCardDescription)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("blanks")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The paragraph's view once it is built in the list, or null.
app::AutoHeightTextView* paragraphOf(app::MarkdownOutputView* markdown) {
    app::MarkdownBlockList* list = markdown ? markdown->blockList() : nullptr;
    if (!list)
        return nullptr;
    for (QWidget* widget : list->builtWidgets())
        if (auto* view = qobject_cast<app::AutoHeightTextView*>(widget))
            return view;
    return nullptr;
}

void BM_MarkdownParagraph(benchmark::State& state) {
    const qsizetype size = state.range(0) * 1024;
    const bool unbroken = state.range(1) == 0;
    const QString text = textOf(size, unbroken);
    // As the prompt stores it and the detail gives it: a JSON string, read on a worker thread.
    QString stored = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    stored = stored.sliced(1, stored.size() - 2);
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    double shown = 0, done = 0, gap = 0;
    GapMeter gaps;
    for (auto _ : state) {
        app::OutputView view(app::OutputsServices{loader});
        view.resize(1024, 700);
        view.show();
        turnUntil([] { return true; });
        QElapsedTimer took;
        gaps.start();
        took.start();
        view.setStoredOutput(core::OutputType::markdown, stored);
        app::AutoHeightTextView* paragraph = nullptr;
        std::unique_ptr<PaintCounter> counter;
        // Painted once its text is in (a long paragraph is built on a worker thread first).
        turnUntil([&] {
            if (!paragraph &&
                (paragraph = paragraphOf(qobject_cast<app::MarkdownOutputView*>(view.renderer()))))
                counter = std::make_unique<PaintCounter>(paragraph->viewport());
            if (counter && (paragraph->isBuilding() || paragraph->document()->characterCount() <= 1))
                counter->paints = 0;
            return counter && counter->paints > 0;
        });
        shown += msSince(took);
        turnUntil([&] {
            const QTextLayout* end = paragraph->document()->lastBlock().layout();
            return end && end->lineCount() > 0;
        });
        done += msSince(took);
        gap = std::max(gap, gaps.stopMs());
    }
    const double rounds = double(state.iterations());
    state.counters["shownMs"] = shown / rounds;
    state.counters["doneMs"] = done / rounds;
    state.counters["gapMs"] = gap;
}
BENCHMARK(BM_MarkdownParagraph)
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Args({4096, 1})
    ->ArgNames({"KB", "blanks"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
