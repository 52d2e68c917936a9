// The stitch prompt picker over a realistic library (tests/support/RealisticCorpus) of 5,000 and
// 20,000 prompts: one keystroke in its search field, typing a word and deleting it again, through
// the filter, the list model and the list's layout and paint (offscreen). Target: under 16 ms a
// keystroke at 20,000 prompts. Anchor in the same run: a bare QListView over a QStringListModel
// of the same titles, filtered with QString::contains.
#include "app/common/LibraryIndex.h"
#include "app/stitches/StitchPromptPicker.h"
#include "app/stitches/StitchTexts.h"
#include "bench/TypingScript.h"
#include "core/store/LibraryStore.h"
#include "tests/support/RealisticCorpus.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace cadrel;

struct Library {
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<app::LibraryIndex> index;
    QStringList titles;
};

std::map<int, std::unique_ptr<Library>>& libraries() {
    static std::map<int, std::unique_ptr<Library>> made;
    return made;
}

Library& library(int prompts) {
    std::unique_ptr<Library>& lib = libraries()[prompts];
    if (!lib) {
        lib = std::make_unique<Library>();
        lib->store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::inMemory());
        const auto corpus = test::RealisticCorpus::generate(prompts, 42);
        test::RealisticCorpus::fill(*lib->store, corpus);
        for (const auto& prompt : corpus)
            lib->titles.append(prompt.title);
        lib->index = std::make_unique<app::LibraryIndex>(lib->store.get());
        lib->index->allRows();
    }
    return *lib;
}

// Every query the search field sees while a word is typed and deleted again, in order.
QStringList typingScript() {
    return bench::typedAndDeleted(test::RealisticCorpus::word(3));
}

void BM_PickerKeystroke(benchmark::State& bench) {
    Library& lib = library(int(bench.range(0)));
    app::StitchPromptPicker picker(*lib.index, {}, QStringLiteral("New stitch"),
                                   &app::StitchTexts::createStitchLabel, {});
    picker.show();
    QCoreApplication::processEvents();
    const QStringList script = typingScript();
    qsizetype i = 0;
    for (auto _ : bench) {
        picker.setQuery(script.at(i++ % script.size()));
        picker.listView()->viewport()->repaint();
    }
    bench.counters["rows"] = double(picker.visibleIds().size());
}
BENCHMARK(BM_PickerKeystroke)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BareListViewKeystroke(benchmark::State& bench) {
    Library& lib = library(int(bench.range(0)));
    QStringListModel model;
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(520, 400);
    view.show();
    const QStringList script = typingScript();
    qsizetype i = 0;
    for (auto _ : bench) {
        const QString query = script.at(i++ % script.size());
        QStringList shown;
        for (const QString& title : lib.titles)
            if (title.contains(query, Qt::CaseInsensitive))
                shown.append(title);
        model.setStringList(shown);
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_BareListViewKeystroke)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    libraries().clear();
    return 0;
}
