// The library window's visible-list pipeline over 20,000 cached prompts: per keystroke (a new
// search text) and per store change (one prompt saved). Target: under 16 ms per keystroke.
#include "app/common/LibraryIndex.h"
#include "app/library-model/LibraryWindowState.h"
#include "core/store/CachedPrompt.h"
#include "core/store/LibraryStore.h"

#include "app/common/PromptCopier.h"
#include "app/library/LibraryBackend.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/FakeSyncEngine.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace cadrel;

constexpr int kPrompts = 20000;

const QStringList kWords{"summarise", "email", "draft",    "review",   "code",      "python",
                         "marketing", "tone",  "friendly", "brief",    "report",    "table",
                         "json",      "story", "customer", "refactor", "explain",   "plan",
                         "launch",    "notes", "agenda",   "budget",   "translate", "poem"};
const QStringList kTags{"ai",    "work",     "writing",   "code", "email",
                        "ideas", "research", "marketing", "ML",   "daily"};

QString words(QRandomGenerator& rng, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << kWords.at(rng.bounded(int(kWords.size())));
    return list.join(' ');
}

struct Library {
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<app::LibraryIndex> queries;
    std::unique_ptr<app::LibraryWindowState> state;
};

Library& library() {
    static Library lib = [] {
        Library l;
        l.store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::inMemory());
        QRandomGenerator rng(42);
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-400);
        l.store->transaction([&] {
            for (int i = 1; i <= kPrompts; ++i) {
                core::CachedPrompt::Attributes a;
                a.id = i;
                a.title = words(rng, 4);
                a.promptDescription = words(rng, 12);
                a.promptText = words(rng, 80 + rng.bounded(80)) + (i % 5 == 0 ? " {{name}}" : "");
                QStringList tags;
                for (int t = rng.bounded(4); t > 0; --t)
                    tags << kTags.at(rng.bounded(int(kTags.size())));
                auto prompt = std::make_shared<core::CachedPrompt>(a);
                prompt->setTags(tags);
                prompt->setFavorite(i % 7 == 0);
                prompt->setPinned(i % 97 == 0);
                prompt->setArchived(i % 31 == 0);
                prompt->setCopyCount(rng.bounded(50));
                prompt->setLocalModifiedAt(base.addSecs(rng.bounded(400 * 86400)));
                if (i % 3 == 0)
                    prompt->setLastUsedAt(base.addSecs(rng.bounded(400 * 86400)));
                l.store->insert(prompt);
            }
        });
        l.queries = std::make_unique<app::LibraryIndex>(l.store.get());
        l.state = std::make_unique<app::LibraryWindowState>(l.queries.get());
        l.state->visiblePrompts(); // warm the derived-text index, as the first paint does
        return l;
    }();
    return lib;
}

// Typing "draft email" one key at a time, again and again.
void BM_KeystrokeFreeText(benchmark::State& bench) {
    Library& lib = library();
    const QString typed = QStringLiteral("draft email");
    int i = 0;
    for (auto _ : bench) {
        lib.state->setSearchQuery(typed.left(1 + i++ % typed.size()));
        benchmark::DoNotOptimize(lib.state->visiblePrompts().size());
    }
}
BENCHMARK(BM_KeystrokeFreeText)->Unit(benchmark::kMillisecond);

// Deleting a character widens the search: a full run over the library each time.
void BM_KeystrokeBackspace(benchmark::State& bench) {
    Library& lib = library();
    int i = 0;
    for (auto _ : bench) {
        lib.state->setSearchQuery(i++ % 2 ? QStringLiteral("plan notes") : QStringLiteral("plan note"));
        benchmark::DoNotOptimize(lib.state->visiblePrompts().size());
    }
}
BENCHMARK(BM_KeystrokeBackspace)->Unit(benchmark::kMillisecond);

void BM_KeystrokeTagAndWord(benchmark::State& bench) {
    Library& lib = library();
    const QString typed = QStringLiteral("#writing plan");
    int i = 0;
    for (auto _ : bench) {
        lib.state->setSearchQuery(typed.left(2 + i++ % (typed.size() - 1)));
        benchmark::DoNotOptimize(lib.state->visiblePrompts().size());
    }
}
BENCHMARK(BM_KeystrokeTagAndWord)->Unit(benchmark::kMillisecond);

void BM_KeystrokeAlphabetical(benchmark::State& bench) {
    Library& lib = library();
    lib.state->setListSort(app::PromptSort::alphabetical);
    const QString typed = QStringLiteral("e");
    int i = 0;
    for (auto _ : bench) {
        lib.state->setSearchQuery(i++ % 2 ? typed : QString());
        benchmark::DoNotOptimize(lib.state->visiblePrompts().size());
    }
    lib.state->setListSort(app::PromptSort::newest);
}
BENCHMARK(BM_KeystrokeAlphabetical)->Unit(benchmark::kMillisecond);

// One prompt favourited and saved: the live queries refresh and the list is rebuilt.
void BM_StoreChange(benchmark::State& bench) {
    Library& lib = library();
    lib.state->setSearchQuery(QStringLiteral("plan"));
    const core::CachedPromptPtr prompt = lib.store->prompt(1234);
    for (auto _ : bench) {
        prompt->setFavorite(!prompt->favorite());
        lib.store->save();
        benchmark::DoNotOptimize(lib.state->visiblePrompts().size());
    }
}
BENCHMARK(BM_StoreChange)->Unit(benchmark::kMillisecond);

void BM_StoreAllPrompts(benchmark::State& bench) {
    Library& lib = library();
    for (auto _ : bench)
        benchmark::DoNotOptimize(lib.store->allPrompts(true).size());
}
BENCHMARK(BM_StoreAllPrompts)->Unit(benchmark::kMillisecond);

// A backend that never syncs: the window alone, over the same store.
class IdleBackend : public app::LibraryBackend {
public:
    QCoro::Task<std::optional<QList<core::Prompt>>> collectionPrompts(qint64) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<core::Prompt>> createPrompt(QJsonObject) override { co_return std::nullopt; }
    QCoro::Task<> signOut() override { co_return; }
};

// A keystroke as the user sees it: the pipeline, the list model's rebuild and the list view's
// layout of the new rows (offscreen).
void BM_KeystrokeWithListView(benchmark::State& bench) {
    Library& lib = library();
    IdleBackend backend;
    test::FakeSyncEngine sync;
    core::LocalWrites writes(*lib.store, sync);
    app::LibraryIndex index(lib.store.get());
    app::PromptCopier copier(*lib.store, {});
    QTemporaryDir dir;
    app::UserDefaults defaults(dir.filePath("defaults.json"));
    app::AppSettings settings(defaults);
    app::LibraryViewRegistry views;
    app::LibrarySplitView view(app::LibraryServices{.store = *lib.store,
                                                    .index = index,
                                                    .sync = sync,
                                                    .writes = writes,
                                                    .copier = copier,
                                                    .backend = backend,
                                                    .settings = settings,
                                                    .views = views});
    view.resize(1100, 700);
    view.show();
    QCoreApplication::processEvents();
    app::LibraryWindowState& state = view.controller().state();
    const QString typed = QStringLiteral("draft email");
    int i = 0;
    for (auto _ : bench) {
        state.setSearchQuery(typed.left(1 + i++ % typed.size()));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_KeystrokeWithListView)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
