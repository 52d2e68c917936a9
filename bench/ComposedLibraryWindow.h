#pragma once

// The library window as the application composes it (store, read model, list, sidebar, detail
// column), with a sync engine and a backend that never reach a service. Shared by the benchmarks
// that measure the window rather than its parts.
#include "app/common/LibraryIndex.h"
#include "app/common/PromptCopier.h"
#include "app/library/LibraryBackend.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListView.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/FakeSyncEngine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListView>
#include <QTemporaryDir>

#include <memory>

namespace cadrel::bench {

class IdleBackend : public app::LibraryBackend {
public:
    QCoro::Task<std::optional<QList<core::Prompt>>> collectionPrompts(qint64) override {
        co_return std::nullopt;
    }
    QCoro::Task<core::OnlineCreate::Result> createPrompt(core::LocalWrites&, QJsonObject) override {
        co_return core::OnlineCreate::Result{};
    }
    QCoro::Task<> signOut() override { co_return; }
};

// Counts the events of one kind an object receives.
class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

// The window over a store it shares (the read model is built here, as the root builds it at start).
struct ComposedLibraryWindow {
    explicit ComposedLibraryWindow(core::LibraryStore& store)
        : index(&store), writes(store, sync), copier(store, {}), defaults(dir.filePath("defaults.json")),
          settings(defaults), view(app::LibraryServices{.store = store,
                                                        .index = index,
                                                        .sync = sync,
                                                        .writes = writes,
                                                        .copier = copier,
                                                        .backend = backend,
                                                        .settings = settings,
                                                        .views = views}) {
        view.resize(1100, 700);
    }

    QListView& list() { return *view.promptList()->list(); }

    // Runs the event loop until the list has painted and laid out every row (the list lays long
    // lists out a batch at a time while the loop is idle).
    void settle() {
        EventCounter timers(&list(), QEvent::Timer);
        do {
            timers.count = 0;
            QCoreApplication::processEvents();
        } while (timers.count > 0);
    }

    QTemporaryDir dir;
    IdleBackend backend;
    test::FakeSyncEngine sync;
    app::LibraryIndex index;
    core::LocalWrites writes;
    app::PromptCopier copier;
    app::UserDefaults defaults;
    app::AppSettings settings;
    app::LibraryViewRegistry views;
    app::LibrarySplitView view;
};

} // namespace cadrel::bench
