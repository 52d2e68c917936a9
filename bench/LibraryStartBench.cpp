// Signed-in start of the library window over a realistic library on disk (tests/support/
// RealisticCorpus): from opening the store to the first painted list (store, read model, composed
// window, offscreen), beside a bare Qt program's anchor in the same run (the titles read with one
// query into a plain string list and shown in a plain list view). And the memory of a process
// after such a start (resident and peak), beside the size of the library's texts themselves.
// Targets at 20,000 prompts: a painted list in under 400 ms; at most 150 MB resident.
#include "bench/ComposedLibraryWindow.h"

#include "tests/support/RealisticCorpus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>

namespace {

using namespace cadrel;

struct StoreFile {
    QTemporaryDir dir;
    QString path;
    qint64 textBytes = 0; // UTF-8 bytes of every title, description, body and tag
};

const StoreFile& storeFile(int prompts) {
    static std::map<int, std::unique_ptr<StoreFile>> files;
    std::unique_ptr<StoreFile>& file = files[prompts];
    if (!file) {
        file = std::make_unique<StoreFile>();
        file->path = file->dir.filePath("Cadrel.store");
        const std::vector<test::RealisticCorpus::Prompt> corpus =
            test::RealisticCorpus::generate(prompts, 42);
        for (const auto& p : corpus) {
            file->textBytes +=
                p.title.toUtf8().size() + p.description.toUtf8().size() + p.body.toUtf8().size();
            for (const QString& tag : p.tags)
                file->textBytes += tag.toUtf8().size();
        }
        core::LibraryStore store(core::LibraryStoreConfig::onDisk(file->path));
        test::RealisticCorpus::fill(store, corpus);
    }
    return *file;
}

// Waits until the widget has painted once.
void waitForPaint(QWidget& widget) {
    bench::EventCounter paints(&widget, QEvent::Paint);
    while (paints.count == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

// Five starts at each library size, timed by the clock (the event loop waits in between).
void timedStarts(benchmark::internal::Benchmark* b) {
    b->Arg(5000)->Arg(20000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

void BM_StartToPaintedList(benchmark::State& bench) {
    const StoreFile& file = storeFile(int(bench.range(0)));
    for (auto _ : bench) {
        QElapsedTimer clock;
        clock.start();
        {
            core::LibraryStore store(core::LibraryStoreConfig::onDisk(file.path));
            bench::ComposedLibraryWindow window(store);
            window.view.show();
            waitForPaint(*window.list().viewport());
            bench.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StartToPaintedList)->Apply(timedStarts);

// The anchor: a bare Qt list of the same titles, read from the same file.
void BM_BareQtListToPaintedList(benchmark::State& bench) {
    const StoreFile& file = storeFile(int(bench.range(0)));
    for (auto _ : bench) {
        QElapsedTimer clock;
        clock.start();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "anchor");
            db.setDatabaseName(file.path);
            db.open();
            QStringList titles;
            {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                q.exec("SELECT title FROM CachedPrompt");
                while (q.next())
                    titles << q.value(0).toString();
            }
            QStringListModel model(titles);
            QListView view;
            view.setModel(&model);
            view.resize(400, 700);
            view.show();
            waitForPaint(*view.viewport());
            bench.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
            db.close();
        }
        QSqlDatabase::removeDatabase("anchor");
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BareQtListToPaintedList)->Apply(timedStarts);

qint64 statusKb(const QByteArray& status, const char* field) {
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Child mode: one start, the list painted, the event loop left to settle (background work done),
// then one search typed; prints the resident size after the start and the peak.
int startAndReportMemory(const QString& path) {
    core::LibraryStore store(core::LibraryStoreConfig::onDisk(path));
    bench::ComposedLibraryWindow window(store);
    window.view.show();
    waitForPaint(*window.list().viewport());
    window.settle();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    const qint64 afterStart = statusKb(status.readAll(), "VmRSS:");
    window.view.controller().state().setSearchQuery(test::RealisticCorpus::word(3));
    window.settle();
    status.seek(0);
    const QByteArray after = status.readAll();
    std::cout << afterStart << ' ' << statusKb(after, "VmRSS:") << ' ' << statusKb(after, "VmHWM:") << ' '
              << statusKb(after, "RssAnon:") << ' ' << statusKb(after, "RssFile:") << std::endl;
    return 0;
}

// Memory of a fresh process after a signed-in start (resident), after a search typed, and its
// peak; texts_MB is the anchor: the UTF-8 size of the library's texts.
void BM_MemoryAfterStart(benchmark::State& bench) {
    const StoreFile& file = storeFile(int(bench.range(0)));
    qint64 afterStart = 0, afterSearch = 0, peak = 0, anonymous = 0, fileBacked = 0;
    for (auto _ : bench) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--start-memory", file.path});
        child.waitForFinished(120000);
        const QByteArray output = child.readAllStandardOutput().trimmed();
        const QList<QByteArray> figures = output.split(' ');
        if (figures.size() != 5) {
            bench.SkipWithError(("the child process reported nothing: " + output).constData());
            return;
        }
        afterStart = figures.at(0).toLongLong();
        afterSearch = figures.at(1).toLongLong();
        peak = figures.at(2).toLongLong();
        anonymous = figures.at(3).toLongLong();
        fileBacked = figures.at(4).toLongLong();
    }
    bench.counters["start_MB"] = double(afterStart) / 1024;
    bench.counters["search_MB"] = double(afterSearch) / 1024;
    bench.counters["peak_MB"] = double(peak) / 1024;
    // Of the resident size after the search: private memory, and mapped files (libraries, fonts,
    // the store file's memory map).
    bench.counters["anon_MB"] = double(anonymous) / 1024;
    bench.counters["file_MB"] = double(fileBacked) / 1024;
    bench.counters["texts_MB"] = double(file.textBytes) / (1024 * 1024);
}
BENCHMARK(BM_MemoryAfterStart)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--start-memory")
        return startAndReportMemory(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
