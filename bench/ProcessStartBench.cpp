// What the user waits for at a signed-in start: the real program, from exec to the first paint of
// its prompt list on an X server, over a realistic library of 5,000, 20,000 and 50,000 prompts on
// disk (tests/support/RealisticCorpus), signed in against the fake service on loopback. In the same
// run, two anchors started the same way (a child process, timed from exec to its first paint): a
// bare Qt program that paints a list of as many rows, and one that first reads the same store's
// rows (every column, as the store does) before painting the titles.
// Targets: <= 400 ms at 20,000 prompts and <= 1 s at 50,000; within 1.2x the bare list. A library
// of 10 prompts shows the start's fixed costs alone (BM_StartsInTurn).
//
// BM_StartsInTurn takes the application and its anchors in turn, round after round, so a slower
// minute of a shared machine falls on each of them alike; with CADREL_EARLIER_BUILD naming another
// build's CadrelMac, that build's start is taken in the same rounds. BM_QuickPanelFromSecondStart
// times a second start handing --quick-panel to the running application, beside the same with the
// earlier build.
//
// Needs an X server and a Secret Service (the token is kept in the keyring, as at a real start):
//   scripts/with-keyring xvfb-run -a -s "-screen 0 1440x900x24"
//       env QT_QPA_PLATFORM=xcb build/bench/bench_ProcessStartBench   (one line)
#include "core/api/KeychainTokenStore.h"
#include "core/store/LibraryStore.h"
#include "core/sync/StoreOwner.h"
#include "tests/support/FakeService.h"
#include "tests/support/RealisticCorpus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace cadrel;

constexpr int kStartTimeoutMs = 120000;
const QByteArray kPaintedLine = "first-list-paint";

// One HOME per library size: the store at the application's shared location, owned by the signed-in
// user of the service, so signing in keeps it.
struct Home {
    QTemporaryDir dir;
    QString storePath;
};

test::FakeService& service() {
    static test::FakeService instance;
    return instance;
}

const test::FakeService::Account& account() {
    static const test::FakeService::Account signedIn = [] {
        const test::FakeService::Account a = service().addSignedInUser();
        core::KeychainTokenStore().saveToken(a.token);
        return a;
    }();
    return signedIn;
}

const Home& home(int prompts) {
    static std::map<int, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& made = homes[prompts];
    if (!made) {
        made = std::make_unique<Home>();
        const QString library = made->dir.filePath("data/cadrel/group/Library");
        QDir().mkpath(library);
        made->storePath = library + "/Cadrel.store";
        core::LibraryStore store(core::LibraryStoreConfig::onDisk(made->storePath));
        test::RealisticCorpus::fill(store, test::RealisticCorpus::generate(prompts, 42));
        store.setMetadata(QString::number(account().userId), core::StoreOwner::userIdKey);
    }
    return *made;
}

QProcessEnvironment environment(const Home& home, const QString& runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.dir.path());
    env.insert("XDG_DATA_HOME", home.dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.dir.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.dir.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("CRAPIBaseURL", service().baseUrl().toString());
    env.insert("CADREL_REPORT_FIRST_LIST_PAINT", "1");
    return env;
}

// A folder for the runtime files of one start (its single-instance socket), private as the
// application expects it.
struct Runtime {
    Runtime() { QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    QTemporaryDir dir;
};

// Starts the program and returns the seconds from exec to its line saying the list is painted.
double startToPaint(QProcess& child, const QString& program, const QStringList& arguments, const Home& home,
                    const Runtime& runtime) {
    child.setProcessEnvironment(environment(home, runtime.dir.path()));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    QByteArray output;
    while (!output.contains(kPaintedLine)) {
        if (clock.elapsed() > kStartTimeoutMs || child.state() == QProcess::NotRunning)
            qFatal("%s did not paint its list: %s", qPrintable(program), output.constData());
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

void stop(QProcess& child) {
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(10000);
    }
}

double timeToPaint(const QString& program, const QStringList& arguments, const Home& home) {
    const Runtime runtime; // each start its own, so no start meets the one before
    QProcess child;
    const double seconds = startToPaint(child, program, arguments, home, runtime);
    stop(child);
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString cadrelProgram() {
    return QCoreApplication::applicationDirPath() + "/../app/CadrelMac";
}

// Another build's CadrelMac to measure beside this one, when named.
QString earlierProgram() {
    return qEnvironmentVariable("CADREL_EARLIER_BUILD");
}

// A second HOME holding a copy of a library, for a program that runs beside the first one's.
const Home& copyOf(int prompts) {
    static std::map<int, std::unique_ptr<Home>> copies;
    std::unique_ptr<Home>& made = copies[prompts];
    if (!made) {
        const Home& original = home(prompts);
        made = std::make_unique<Home>();
        const QString library = made->dir.filePath("data/cadrel/group/Library");
        QDir().mkpath(library);
        made->storePath = library + "/Cadrel.store";
        if (!QFile::copy(original.storePath, made->storePath))
            qFatal("could not copy %s", qPrintable(original.storePath));
    }
    return *made;
}

void timedStarts(benchmark::internal::Benchmark* b) {
    b->ArgName("prompts")
        ->Arg(5000)
        ->Arg(20000)
        ->Arg(50000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

// Times the starts of one program (given the library's HOME) at the benchmark's library size.
void timeStarts(benchmark::State& state,
                const std::function<std::pair<QString, QStringList>(const Home&)>& program) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
        state.SkipWithError("needs an X server: QT_QPA_PLATFORM=xcb under xvfb-run");
        return;
    }
    const Home& h = home(int(state.range(0)));
    const auto [path, arguments] = program(h);
    for (auto _ : state)
        state.SetIterationTime(timeToPaint(path, arguments, h));
}

void BM_SignedInStartToPaintedList(benchmark::State& state) {
    timeStarts(state, [](const Home&) { return std::pair{cadrelProgram(), QStringList()}; });
}
BENCHMARK(BM_SignedInStartToPaintedList)->Apply(timedStarts);

// Anchor: a bare Qt program painting a plain list of as many rows.
void BM_BareListProgram(benchmark::State& state) {
    const QStringList arguments{"--bare-list", QString::number(state.range(0))};
    timeStarts(state, [&](const Home&) {
        return std::pair{QCoreApplication::applicationFilePath(), arguments};
    });
}
BENCHMARK(BM_BareListProgram)->Apply(timedStarts);

// Anchor: a bare Qt program that reads every row of the same store (all columns but the bodies,
// which the application leaves in the file too) and paints the titles.
void BM_BareStoreProgram(benchmark::State& state) {
    timeStarts(state, [](const Home& h) {
        return std::pair{QCoreApplication::applicationFilePath(), QStringList{"--bare-store", h.storePath}};
    });
}
BENCHMARK(BM_BareStoreProgram)->Apply(timedStarts);

// The application's start beside the anchors, in turn: each round starts every program once, the
// first of them moving on by one each round. The time reported is the application's; the counters
// hold each program's median (ms) and the application's median over each anchor's.
void BM_StartsInTurn(benchmark::State& state) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
        state.SkipWithError("needs an X server: QT_QPA_PLATFORM=xcb under xvfb-run");
        return;
    }
    const Home& h = home(int(state.range(0)));
    struct Program {
        std::string name;
        QString path;
        QStringList arguments;
        std::vector<double> seconds;
    };
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<Program> programs{
        {"app", cadrelProgram(), {}, {}},
        {"bare_list", self, {"--bare-list", QString::number(state.range(0))}, {}},
        {"bare_store", self, {"--bare-store", h.storePath}, {}},
    };
    if (!earlierProgram().isEmpty())
        programs.push_back({"earlier", earlierProgram(), {}, {}});
    size_t round = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < programs.size(); ++i) {
            Program& program = programs[(round + i) % programs.size()];
            program.seconds.push_back(timeToPaint(program.path, program.arguments, h));
        }
        state.SetIterationTime(programs.front().seconds.back());
        ++round;
    }
    const double app = median(programs.front().seconds);
    for (const Program& program : programs) {
        state.counters[program.name + "_ms"] = median(program.seconds) * 1000;
        if (&program != &programs.front())
            state.counters["app_per_" + program.name] = app / median(program.seconds);
    }
}
BENCHMARK(BM_StartsInTurn)
    ->ArgName("prompts")
    ->Arg(10)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

// Seconds from the exec of a start with --quick-panel to its exit, once the running instance (whose
// runtime folder it shares) has answered.
double secondStart(const QString& program, const Home& home, const Runtime& runtime) {
    QProcess child;
    child.setProcessEnvironment(environment(home, runtime.dir.path()));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, {"--quick-panel"});
    if (!child.waitForFinished(kStartTimeoutMs) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        qFatal("%s --quick-panel did not hand its request over", qPrintable(program));
    return double(clock.nsecsElapsed()) / 1e9;
}

// A second start asking the running application for the Quick Panel (shown and hidden in turn), from
// its exec to its exit; beside the same with the earlier build when named (its own running instance,
// over a copy of the library), in turn. The time reported is this build's; the counters hold both
// medians (ms).
void BM_QuickPanelFromSecondStart(benchmark::State& state) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
        state.SkipWithError("needs an X server: QT_QPA_PLATFORM=xcb under xvfb-run");
        return;
    }
    struct Running {
        Running(std::string name, QString path, const Home& home)
            : name(std::move(name)), path(std::move(path)), home(home) {}
        std::string name;
        QString path;
        const Home& home;
        Runtime runtime;
        QProcess process;
        std::vector<double> seconds;
    };
    std::vector<std::unique_ptr<Running>> running;
    running.push_back(std::make_unique<Running>("app", cadrelProgram(), home(int(state.range(0)))));
    if (!earlierProgram().isEmpty())
        running.push_back(
            std::make_unique<Running>("earlier", earlierProgram(), copyOf(int(state.range(0)))));
    for (const auto& r : running)
        startToPaint(r->process, r->path, {}, r->home, r->runtime);
    size_t round = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < running.size(); ++i) {
            Running& r = *running[(round + i) % running.size()];
            r.seconds.push_back(secondStart(r.path, r.home, r.runtime));
        }
        state.SetIterationTime(running.front()->seconds.back());
        ++round;
    }
    for (const auto& r : running) {
        state.counters[r->name + "_ms"] = median(r->seconds) * 1000;
        stop(r->process);
    }
}
BENCHMARK(BM_QuickPanelFromSecondStart)
    ->ArgName("prompts")
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Child modes: the anchors' programs.
class PaintReport : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported) {
            reported = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fputs("first-list-paint\n", stdout);
                    std::fflush(stdout);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    bool reported = false;
};

int showList(const QStringList& rows) {
    QStringListModel model(rows);
    QListView view;
    view.setModel(&model);
    view.resize(1100, 700);
    PaintReport report;
    view.viewport()->installEventFilter(&report);
    view.show();
    return QApplication::exec();
}

int bareList(int rows) {
    QStringList titles;
    titles.reserve(rows);
    for (int i = 0; i < rows; ++i)
        titles << QStringLiteral("Prompt %1").arg(i);
    return showList(titles);
}

int bareStore(const QString& path) {
    QStringList titles;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "anchor");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(
            "SELECT id, uuid, title, promptDescription, outputTypeRaw, outputJSON, tagsJSON, model, "
            "favorite, "
            "nsfw, isDraft, pinned, archived, shareToken, sharePasswordProtected, copyCount, versionCount, "
            "sourceUrl, createdAt, updatedAt, deletedAt, contentUpdatedAt, localModifiedAt, lastUsedAt, "
            "hasVariables, syncStateRaw FROM CachedPrompt ORDER BY localModifiedAt DESC");
        while (q.next()) {
            titles << q.value(2).toString();
            for (int c = 0; c < 26; ++c)
                benchmark::DoNotOptimize(q.value(c));
        }
    }
    QSqlDatabase::removeDatabase("anchor");
    return showList(titles);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--bare-list")
        return bareList(QByteArray(argv[2]).toInt());
    if (argc == 3 && QByteArray(argv[1]) == "--bare-store")
        return bareStore(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
