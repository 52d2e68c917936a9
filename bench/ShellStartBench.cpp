// Start of the application up to the first painted main window, with a library of 20,000 cached
// prompts on disk: building the service graph (the store opens and loads the library), the main
// window with its menus, and the first paint. Run under Xvfb (QT_QPA_PLATFORM=xcb) or offscreen.
#include "app/settings/UserDefaults.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "core/store/LibraryStore.h"
#include "tests/support/FakeGlobalHotKey.h"
#include "tests/support/MemoryTokenStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench/SignedInApplication.h"
#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

using namespace cadrel;

namespace {

constexpr int libraryPrompts = 20000;

using bench::FirstPaint;

void fillStore(const QString& path) {
    core::LibraryStore store(core::LibraryStoreConfig::onDisk(path));
    const QString body = QString("Write a clear answer about {{topic}} for {{audience}}. ").repeated(30);
    store.transaction([&] {
        for (int i = 1; i <= libraryPrompts; ++i) {
            core::CachedPrompt::Attributes attributes;
            attributes.id = i;
            attributes.title = QString("Prompt %1").arg(i);
            attributes.promptText = body;
            attributes.tagsJSON = R"(["writing","work"])";
            attributes.createdAt = "2026-01-01T00:00:00Z";
            attributes.localModifiedAt = QDateTime::currentDateTimeUtc().addSecs(-i);
            store.insert(std::make_shared<core::CachedPrompt>(attributes));
        }
    });
}

void BM_StartToFirstPaintedMainWindow(benchmark::State& state) {
    QTemporaryDir dir;
    const QString storePath = dir.filePath("Cadrel.store");
    fillStore(storePath);
    app::UserDefaults defaults(dir.filePath("prefs.json"));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        app::RootServicesOptions options;
        options.defaults = &defaults;
        options.storeLocations = QList<core::LibraryStoreConfig>{core::LibraryStoreConfig::onDisk(storePath)};
        options.makeHotKey = [] { return std::make_unique<test::FakeGlobalHotKey>(); };
        options.makeTokenStore = [] { return std::make_unique<test::MemoryTokenStore>(); };
        {
            app::CadrelMacApp application(std::move(options));
            FirstPaint paint;
            app::MainWindow* window = application.openMainWindow();
            window->installEventFilter(&paint);
            while (!paint.painted)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        }
        QApplication::processEvents();
    }
    state.counters["prompts"] = libraryPrompts;
}

BENCHMARK(BM_StartToFirstPaintedMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole program from exec to its main window mapped on the X server (Xvfb), the library at the
// shared location holding 20,000 prompts. Needs an X display and xdotool.
void BM_ColdStartProcessToMappedMainWindow(benchmark::State& state) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
        state.SkipWithError("needs an X server: run with QT_QPA_PLATFORM=xcb under xvfb-run");
        return;
    }
    QTemporaryDir home;
    const QString group = home.filePath("data/cadrel/group/Library");
    QDir().mkpath(group);
    fillStore(group + "/Cadrel.store");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    QDir().mkpath(home.filePath("run"));
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("CRAPIBaseURL", "http://127.0.0.1:9"); // nothing answers; no token is stored anyway
    const QString program = QCoreApplication::applicationDirPath() + "/../app/CadrelMac";

    for (auto _ : state) {
        QProcess cadrel;
        cadrel.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        cadrel.start(program, {});
        // Polled here: xdotool's own --sync waits half a second between looks.
        while (clock.elapsed() < 30000) {
            QProcess search;
            search.start("xdotool", {"search", "--onlyvisible", "--name", "^Cadrel$"});
            search.waitForFinished(5000);
            if (search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty())
                break;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        cadrel.terminate();
        if (!cadrel.waitForFinished(5000))
            cadrel.kill();
        cadrel.waitForFinished(5000);
    }
    state.counters["prompts"] = libraryPrompts;
}

BENCHMARK(BM_ColdStartProcessToMappedMainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
