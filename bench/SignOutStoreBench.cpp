// What a sign-out asks of the store on the thread that runs it (the window's), against a realistic
// library of 20,000 and 50,000 prompts on disk: the sync engine's reset for the sign-out (the
// library emptied, and whatever else it does to the file), and the store's emptying on its own.
// Each run works on a fresh copy of a file written once; the counters give the store file and its
// log as the sign-out leaves them.
//
// The window's longest gap (longest_gap_ms: the longest the event loop went without a turn) over a
// sign-out as the application makes it (the emptying and the erase on a thread of their own, and
// the retry of the erase), from the sign-out until nothing is owed; and over a few seconds of a wipe owed while another program holds the file's
// write lock (the retry trying again on its timer; the target for both: under 100 ms), and the
// processor time those tries take with the event loop idle between them.
//
//   build/bench/bench_SignOutStoreBench
#include "bench/GapMeter.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/LibraryFileWriter.h"
#include "tests/support/RealisticCorpus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <optional>
#include <stdexcept>
#include <unistd.h>

using namespace cadrel;

namespace {

// One store file per library size, written once and closed (its log folded into it).
const QString& templateFile(int prompts) {
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    auto found = files.find(prompts);
    if (found == files.end()) {
        const QString file = dir.filePath(QStringLiteral("library-%1.store").arg(prompts));
        {
            core::LibraryStore store(core::LibraryStoreConfig::onDisk(file));
            test::RealisticCorpus::fill(store, test::RealisticCorpus::generate(prompts));
        }
        found = files.emplace(prompts, file).first;
    }
    return found->second;
}

QString copyOfLibrary(const QTemporaryDir& dir, int prompts) {
    const QString file = dir.filePath(QStringLiteral("Cadrel.store"));
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + suffix);
    if (!QFile::copy(templateFile(prompts), file))
        throw std::runtime_error("cannot copy the template store");
    // A log the template's closing left behind belongs with it.
    const QString log = templateFile(prompts) + QStringLiteral("-wal");
    if (QFile::exists(log) && !QFile::copy(log, file + QStringLiteral("-wal")))
        throw std::runtime_error("cannot copy the template store's log");
    // On the disk before the clock starts, as a library is that the application has had open for a
    // while: the copy's dirty pages would otherwise be written by the first sync the sign-out waits on.
    for (const QString& path : {file, file + QStringLiteral("-wal")}) {
        QFile copy(path);
        if (copy.open(QIODevice::ReadOnly))
            ::fsync(copy.handle());
    }
    return file;
}

double mebibytes(const QString& path) {
    return double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// The store opened as the application has it once the library shows: every prompt read.
template <typename Work> void measure(benchmark::State& state, Work work) {
    const int prompts = int(state.range(0));
    templateFile(prompts);
    QTemporaryDir dir;
    QString file;
    for (auto _ : state) {
        file = copyOfLibrary(dir, prompts);
        core::LibraryStore store(core::LibraryStoreConfig::onDisk(file));
        benchmark::DoNotOptimize(store.allPrompts().size());
        QElapsedTimer clock;
        clock.start();
        work(store);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["file_MiB"] = mebibytes(file);
        state.counters["log_MiB"] = mebibytes(file + QStringLiteral("-wal"));
    }
    state.counters["library_MiB"] = mebibytes(templateFile(prompts));
}

void BM_SignOut_ResetStore(benchmark::State& state) {
    measure(state, [](core::LibraryStore& store) {
        core::SyncCoordinator sync(nullptr, &store);
        QString error;
        if (!sync.resetForSignOut(&error))
            throw std::runtime_error(error.toStdString());
    });
}
BENCHMARK(BM_SignOut_ResetStore)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Store_Clear(benchmark::State& state) {
    measure(state, [](core::LibraryStore& store) { store.clear(); });
}
BENCHMARK(BM_Store_Clear)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Turns the event loop until `done` holds (or a minute passes).
template <typename Done> void turnUntil(Done done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The sign-out's share of the store as the application runs it on the window's thread: the
// emptying owed, the store emptied and erased, then whatever the retry of the erase does after it.
void BM_SignOut_LongestGap(benchmark::State& state) {
    measure(state, [&state](core::LibraryStore& store) {
        core::StoreEraseRetry retry(store, {store.config().storage.filePath});
        core::SyncCoordinator sync(nullptr, &store);
        bench::GapMeter gaps;
        bool signedOut = false;
        gaps.start();
        QTimer::singleShot(0, [&] {
            core::OwedWipe::record(store.config());
            QString error;
            if (!sync.startResetForSignOut(&error))
                throw std::runtime_error(error.toStdString());
            signedOut = true;
        });
        turnUntil([&] { return signedOut && !store.emptyingRuns() && !retry.owed(); });
        // A few turns more, for anything the emptying queued.
        int turns = 0;
        turnUntil([&] { return ++turns > 20; });
        state.counters["longest_gap_ms"] = gaps.stopMs();
    });
}
BENCHMARK(BM_SignOut_LongestGap)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A wipe owed (the sign-out's emptying refused) while another program keeps the write lock: the
// retry's tries over three seconds.
void BM_WipeOwed_WriterHolds_LongestGap(benchmark::State& state) {
    measure(state, [&state](core::LibraryStore& store) {
        const QString file = store.config().storage.filePath;
        test::LibraryFileWriter writer(file);
        if (!writer.held())
            throw std::runtime_error("the write lock could not be held");
        core::OwedWipe::record(store.config());
        bench::GapMeter gaps;
        gaps.start();
        {
            core::StoreEraseRetry retry(store, {file});
            QElapsedTimer held;
            held.start();
            turnUntil([&] { return held.elapsed() >= 3000; });
            state.counters["longest_gap_ms"] = gaps.stopMs();
            state.counters["still_owed"] = retry.owed() ? 1 : 0;
        }
    });
}
BENCHMARK(BM_WipeOwed_WriterHolds_LongestGap)
    ->Arg(20000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double processCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The same wipe owed while another program keeps the write lock, the event loop left idle between
// the retry's tries as the application's is (no gap meter spinning it): the share of one core the
// process takes over ten seconds (cpu_percent; the target: under 0.2 %) and per try
// (cpu_ms_per_try, a try a second); beside it, the same ten seconds with nothing owed.
void idleCpu(benchmark::State& state, bool owed) {
    measure(state, [&state, owed](core::LibraryStore& store) {
        const QString file = store.config().storage.filePath;
        std::optional<test::LibraryFileWriter> writer;
        if (owed) {
            writer.emplace(file);
            if (!writer->held())
                throw std::runtime_error("the write lock could not be held");
            core::OwedWipe::record(store.config());
        }
        core::StoreEraseRetry retry(store, {file});
        // The first try, made as the retry is, is the start's, not the timer's.
        turnUntil([&] { return !owed || retry.notice().has_value(); });
        const double cpuBefore = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        QEventLoop idle;
        QTimer::singleShot(10000, &idle, &QEventLoop::quit);
        idle.exec();
        const double cpuMs = processCpuMs() - cpuBefore;
        const double seconds = double(wall.elapsed()) / 1000.0;
        state.counters["cpu_ms_per_try"] = cpuMs / seconds;
        state.counters["cpu_percent"] = 100.0 * cpuMs / double(wall.elapsed());
        state.counters["still_owed"] = retry.owed() ? 1 : 0;
    });
}

void BM_WipeOwed_WriterHolds_CpuPerTry(benchmark::State& state) {
    idleCpu(state, true);
}
BENCHMARK(BM_WipeOwed_WriterHolds_CpuPerTry)
    ->Arg(20000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_NothingOwed_IdleCpu(benchmark::State& state) {
    idleCpu(state, false);
}
BENCHMARK(BM_NothingOwed_IdleCpu)->Arg(20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
