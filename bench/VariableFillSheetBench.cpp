// The detail view's variable fill sheet for a prompt of 10, 100 and 1,000 variables (offscreen):
// the longest the window's thread is held from the sheet's opening until every row is made, and
// one key typed into its first field, through the fields' and the form's layout. Targets: under
// 50 ms held at once while opening and under 16 ms a key, at 1,000 variables. Anchor in the same
// run: a bare dialog with one QLineEdit, shown and typed into.
#include "app/common/PromptCopier.h"
#include "app/quickpanel/VariableFillInputs.h"
#include "app/quickpanel/VariableFillSheet.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "bench/GapMeter.h"
#include "bench/WidgetBenchMain.h"
#include "core/store/CachedPrompt.h"
#include "core/store/LibraryStore.h"

#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace cadrel;

struct Fixture {
    QTemporaryDir dir;
    core::LibraryStore store{core::LibraryStoreConfig::inMemory()};
    app::UserDefaults defaults{dir.filePath("prefs.json")};
    app::AppSettings settings{defaults};
    app::PromptCopier copier{store, [](qint64) {}};

    core::CachedPromptPtr prompt(int variables) const {
        core::CachedPrompt::Attributes a;
        a.id = 1;
        a.title = QStringLiteral("Many variables");
        QStringList placeholders;
        for (int i = 0; i < variables; ++i)
            placeholders.append(QStringLiteral("{{v%1}}").arg(i));
        a.promptText = placeholders.join(u' ');
        return std::make_shared<core::CachedPrompt>(a);
    }
};

void BM_SheetOpeningLongestHold(benchmark::State& bench) {
    Fixture f;
    const auto prompt = f.prompt(int(bench.range(0)));
    const QString last = QStringLiteral("v%1").arg(bench.range(0) - 1);
    bench::GapMeter gaps;
    double longest = 0;
    for (auto _ : bench) {
        gaps.start();
        auto* sheet = app::VariableFillSheet::open(nullptr, *prompt, {f.copier, f.defaults, f.settings});
        while (!sheet->inputs()->input(last))
            QCoreApplication::processEvents();
        longest = std::max(longest, gaps.stopMs());
        delete sheet;
    }
    bench.counters["longest_ms"] = longest;
}
BENCHMARK(BM_SheetOpeningLongestHold)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SheetKey(benchmark::State& bench) {
    Fixture f;
    const auto prompt = f.prompt(int(bench.range(0)));
    app::VariableFillSheet sheet(*prompt, {f.copier, f.defaults, f.settings});
    sheet.show();
    const QString last = QStringLiteral("v%1").arg(bench.range(0) - 1);
    while (!sheet.inputs()->input(last))
        QCoreApplication::processEvents();
    QWidget* first = sheet.inputs()->input(QStringLiteral("v0"));
    bool typed = false;
    for (auto _ : bench) {
        // A letter, then a deletion of it: the field keeps one line.
        QTest::keyClick(first, typed ? Qt::Key_Backspace : Qt::Key_A);
        typed = !typed;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SheetKey)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BareDialogKey(benchmark::State& bench) {
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(field);
    dialog.show();
    bool typed = false;
    for (auto _ : bench) {
        QTest::keyClick(field, typed ? Qt::Key_Backspace : Qt::Key_A);
        typed = !typed;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BareDialogKey)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runWidgetBenchmarks(argc, argv);
}
