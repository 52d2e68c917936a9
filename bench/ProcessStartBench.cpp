// What the user waits for at a signed-in start: the real program, from exec to the first paint of
// its prompt list on an X server, over a realistic library of 5,000, 20,000 and 50,000 prompts on
// disk (tests/support/RealisticCorpus), signed in against the fake service on loopback. In the same
// run, two anchors started the same way (a child process, timed from exec to its first paint): a
// bare Qt program that paints a list of as many rows, and one that first reads the same store's
// rows (every column, as the store does) before painting the titles.
// Targets: <= 400 ms at 20,000 prompts and <= 1 s at 50,000.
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

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <utility>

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

// Starts the program and returns the seconds from exec to its line saying the list is painted.
double timeToPaint(const QString& program, const QStringList& arguments, const Home& home) {
    QTemporaryDir runtime; // each start its own, so no start meets the one before
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess child;
    child.setProcessEnvironment(environment(home, runtime.path()));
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
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(10000);
    }
    return seconds;
}

QString cadrelProgram() {
    return QCoreApplication::applicationDirPath() + "/../app/CadrelMac";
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
