// The model picker over catalogues of 100, 300 and 1,000 models (the OpenRouter stand-in's made-up
// list, read by the catalogue's own parser). One keystroke in the search field, typing a query and
// deleting it again: the filter, the list and one paint of the popup. Opening: a click on a new
// field until the popup is painted. Targets at 1,000 models: a keystroke under 16 ms and within 3x
// the anchor; opening under 50 ms. Anchors in the same run: a bare QListView over a
// QStringListModel of the same rows (provider headers and labels), filtered with
// QString::contains; and a bare popup with a search field and that list, shown and painted.
#include "app/model-picker/ModelPickerField.h"
#include "app/model-picker/ModelPickerFilter.h"
#include "bench/TypingScript.h"
#include "bench/WidgetBenchMain.h"
#include "core/openrouter/ModelCatalog.h"
#include "tests/support/FakeOpenRouter.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace {

using namespace cadrel;

const QList<core::AvailableModel>& catalogue(int count) {
    static std::map<int, QList<core::AvailableModel>> made;
    QList<core::AvailableModel>& models = made[count];
    if (models.isEmpty())
        models = core::ModelCatalog::parse(test::FakeOpenRouter::longModelList(count));
    return models;
}

// Counts the paints of a widget (a list's viewport): a figure counts only work that was drawn.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Turns the event loop until the widget has been painted once more, as the application's own loop
// paints after a keystroke.
void untilPainted(PaintCounter& counter) {
    const int before = counter.paints;
    while (counter.paints == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QAbstractItemView* listOf(QWidget* popup) {
    return popup->findChild<QAbstractItemView*>(QStringLiteral("modelList"));
}

// Every query the search field sees while "nova 2" is typed and deleted again, in order.
QStringList typingScript() {
    return bench::typedAndDeleted(QStringLiteral("nova 2"));
}

void BM_PickerKeystroke(benchmark::State& bench) {
    QWidget host;
    auto* field = new app::ModelPickerField({}, &host);
    field->setModels(catalogue(int(bench.range(0))));
    host.show();
    field->click();
    PaintCounter paints(listOf(field->popup())->viewport());
    untilPainted(paints);
    auto* search = field->popup()->findChild<QLineEdit*>(QStringLiteral("modelSearch"));
    const QStringList script = typingScript();
    qsizetype i = 0;
    const int before = paints.paints;
    for (auto _ : bench) {
        search->setText(script.at(i++ % script.size()));
        untilPainted(paints);
    }
    bench.counters["listPaints"] =
        benchmark::Counter(paints.paints - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PickerKeystroke)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BareListViewKeystroke(benchmark::State& bench) {
    const QList<app::ModelPickerFilter::Group> groups =
        app::ModelPickerFilter::grouped(catalogue(int(bench.range(0))));
    QStringListModel model;
    QListView view;
    view.setModel(&model);
    view.resize(360, 330);
    view.show();
    PaintCounter paints(view.viewport());
    untilPainted(paints);
    const QStringList script = typingScript();
    qsizetype i = 0;
    const int before = paints.paints;
    for (auto _ : bench) {
        const QString query = script.at(i++ % script.size());
        QStringList shown;
        for (const app::ModelPickerFilter::Group& group : groups) {
            bool headed = false;
            for (const core::AvailableModel& m : group.second) {
                if (!query.isEmpty() && !m.slug.contains(query, Qt::CaseInsensitive) &&
                    !m.name.contains(query, Qt::CaseInsensitive) &&
                    !m.provider.contains(query, Qt::CaseInsensitive))
                    continue;
                if (!headed)
                    shown << group.first.toUpper();
                headed = true;
                shown << m.label;
            }
        }
        model.setStringList(shown);
        untilPainted(paints);
    }
    bench.counters["listPaints"] =
        benchmark::Counter(paints.paints - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BareListViewKeystroke)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PickerOpen(benchmark::State& bench) {
    const QList<core::AvailableModel>& models = catalogue(int(bench.range(0)));
    for (auto _ : bench) {
        bench.PauseTiming();
        auto host = std::make_unique<QWidget>();
        auto* field = new app::ModelPickerField({}, host.get());
        field->setModels(models);
        field->setSelection(models.at(models.size() / 2).slug);
        host->show();
        QCoreApplication::processEvents();
        bench.ResumeTiming();
        field->click();
        PaintCounter paints(listOf(field->popup())->viewport());
        untilPainted(paints);
        bench.PauseTiming();
        host.reset();
        QCoreApplication::processEvents();
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_PickerOpen)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BarePopupOpen(benchmark::State& bench) {
    QStringList rows;
    for (const app::ModelPickerFilter::Group& group :
         app::ModelPickerFilter::grouped(catalogue(int(bench.range(0))))) {
        rows << group.first.toUpper();
        for (const core::AvailableModel& m : group.second)
            rows << m.label;
    }
    for (auto _ : bench) {
        auto popup = std::make_unique<QFrame>(nullptr, Qt::Popup);
        popup->setFixedSize(360, 380);
        auto* column = new QVBoxLayout(popup.get());
        column->addWidget(new QLineEdit(popup.get()));
        auto* view = new QListView(popup.get());
        auto* model = new QStringListModel(rows, view);
        view->setModel(model);
        column->addWidget(view, 1);
        PaintCounter paints(view->viewport());
        popup->show();
        untilPainted(paints);
        bench.PauseTiming();
        popup.reset();
        QCoreApplication::processEvents();
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_BarePopupOpen)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
