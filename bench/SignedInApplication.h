#pragma once

// The whole composed application (the service graph and the main window showing the library),
// signed in against its own fake service on loopback. Shared by the benchmarks that measure what
// the user sees through the real windows.
#include "app/common/LibraryIndex.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootServices.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/FakeGlobalHotKey.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace cadrel::bench {

inline constexpr int kWaitMs = 600000;

// Turns the event loop until `done` holds; stops the program when it never does.
template <typename Condition> void spinUntil(Condition done, const char* what) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWaitMs)
            qFatal("timed out waiting for %s", what);
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

// Runs the event loop for `ms` (sleeping while nothing is due).
inline void spinFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs what is ready until nothing is left (timers not yet due wait).
inline void drainEvents() {
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
}

// Whether the widget it watches has painted.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// The application signed in as a user of its own fake service, its main window painted and its
// first pull done. `prepareStore` may fill the store file before the application opens it.
struct SignedInApplication {
    test::FakeGlobalHotKey* hotKey = nullptr; // the application's, pressed by hand
    test::FakeService service;
    test::FakeService::Account account = service.addSignedInUser();
    QTemporaryDir dir;
    app::UserDefaults defaults{dir.filePath("prefs.json")};
    std::unique_ptr<app::CadrelMacApp> application;
    app::MainWindow* window = nullptr;

    explicit SignedInApplication(
        const std::function<void(core::LibraryStore&, qint64 userId)>& prepareStore = {}) {
        qputenv("CRAPIBaseURL", service.baseUrl().toString().toUtf8());
        const QString storePath = dir.filePath("Cadrel.store");
        if (prepareStore) {
            core::LibraryStore store(core::LibraryStoreConfig::onDisk(storePath));
            prepareStore(store, account.userId);
        }
        app::RootServicesOptions options;
        options.defaults = &defaults;
        options.storeLocations = QList<core::LibraryStoreConfig>{core::LibraryStoreConfig::onDisk(storePath)};
        options.makeHotKey = [this] {
            auto key = std::make_unique<test::FakeGlobalHotKey>();
            hotKey = key.get();
            return key;
        };
        const QString token = account.token;
        options.makeTokenStore = [token] { return std::make_unique<test::MemoryTokenStore>(token); };
        application = std::make_unique<app::CadrelMacApp>(std::move(options));
        QCoro::waitFor(services().auth()->bootstrap());
        if (!services().auth()->isAuthenticated())
            qFatal("the bench user is not signed in");
        FirstPaint paint;
        window = application->openMainWindow();
        window->resize(1280, 800);
        window->installEventFilter(&paint);
        spinUntil([&] { return paint.painted && !services().sync()->isPulling(); }, "the first paint");
        window->removeEventFilter(&paint);
        spinFor(app::LibraryIndex::notifyIntervalMs * 2);
    }
    ~SignedInApplication() {
        application.reset();
        qunsetenv("CRAPIBaseURL");
    }

    app::RootServices& services() const { return *application->services(); }
};

} // namespace cadrel::bench
