// Once a session ends, by the user's sign-out or because the service refused its token, nothing of
// the account is left for whoever uses the computer next: no file under the home folder holds its
// text or its token (the library file and its log, the Playground's history, the picture cache,
// the preferences, the log), and no view of the application shows it.
#include "app/common/FocusedValues.h"
#include "app/library/LibrarySplitView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundHistoryStore.h"
#include "app/playground/PlaygroundModel.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/quickpanel/QuickPanelModel.h"
#include "app/quickpanel/VariableValueStore.h"
#include "app/settings/AppSettings.h"
#include "app/settings/VerboseLog.h"
#include "app/shell/PlaygroundComposition.h"
#include "app/shell/RootView.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/APIClient.h"
#include "core/store/LibraryStore.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FakeOpenRouter.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

namespace cadrel::test {
namespace {

using Content = app::RootViewModel::Content;

// The folders the application writes its data, cache and log to, moved under the test's own for
// its length, so the scan sees every file the session left.
class FoldersUnder {
public:
    explicit FoldersUnder(const QString& root) {
        for (const char* name : kNames) {
            m_old.append(qgetenv(name));
            qputenv(name, (root + "/" + name).toUtf8());
        }
    }
    ~FoldersUnder() {
        for (size_t i = 0; i < std::size(kNames); ++i)
            qputenv(kNames[i], m_old.at(qsizetype(i)));
    }

private:
    static constexpr const char* kNames[] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
    QList<QByteArray> m_old;
};

// Every file under `root` holding any of `needles`, named with what it holds.
QStringList filesHolding(const QString& root, const QList<QByteArray>& needles) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray& needle : needles) {
            if (bytes.contains(needle))
                found << path + " holds " + QString::fromUtf8(needle);
        }
    }
    return found;
}

// Every text a widget of the application shows that holds `needle`.
QStringList widgetsShowing(const QString& needle) {
    QStringList found;
    for (QWidget* widget : QApplication::allWidgets()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            text = line->text();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            text = plain->toPlainText();
        else if (auto* rich = qobject_cast<QTextEdit*>(widget))
            text = rich->toPlainText();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        if (text.contains(needle))
            found << QString::fromUtf8(widget->metaObject()->className()) + ": " + text.left(80);
    }
    return found;
}

// A picture whose file carries `text` (a PNG text chunk), as a downloaded image may carry anything.
QByteArray pngCarrying(const QString& text) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.setText(QStringLiteral("Comment"), text);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct SessionEnd {
    const char* name;
    // Ends the session; the account that used the library until then must have left nothing.
    std::function<void(ShellFixture&, app::RootServices&, app::LibrarySplitView&, const QString& token)> end;
};

TEST(SignedOutLeavesNothing, NoFileOrViewKeepsTheAccountsTextOrToken) {
    const SessionEnd ends[] = {
        {"Sign out in the account menu",
         [](ShellFixture&, app::RootServices&, app::LibrarySplitView& library, const QString&) {
             QMenu* menu = library.sidebar()->accountMenuButton()->menu();
             ASSERT_NE(menu, nullptr);
             QAction* signOut = menu->actions().last();
             ASSERT_EQ(signOut->text(), QStringLiteral("Sign out"));
             signOut->trigger();
             // The Playground's typed text is asked about first; the user lets it go.
             QAbstractButton* discard = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 for (QWidget* top : QApplication::topLevelWidgets()) {
                     auto* box = qobject_cast<QMessageBox*>(top);
                     if (!box || !box->isVisible() ||
                         box->objectName() != QStringLiteral("playgroundTextQuestion"))
                         continue;
                     for (QAbstractButton* button : box->buttons()) {
                         if (button->text() == QStringLiteral("Discard"))
                             discard = button;
                     }
                 }
                 return discard != nullptr;
             }));
             discard->click();
         }},
        // The library stays for its owner until another account signs in (it may hold edits the
        // service has not been sent yet); everything else goes with the session at once.
        {"the service refuses the token, then another account signs in",
         [](ShellFixture& f, app::RootServices& services, app::LibrarySplitView&, const QString& token) {
             f.service.revokeToken(token);
             services.sync()->requestPull();
             ASSERT_TRUE(waitUntil([&] { return !services.auth()->isAuthenticated(); }));
             f.service.addUser("second@cadrel.local", "second@cadrel.local", "second-password");
             QCoro::waitFor(services.auth()->login("second@cadrel.local", "second-password"));
             ASSERT_TRUE(services.auth()->isAuthenticated());
             QCoro::waitFor(services.sync()->pullDeltas());
             services.auth()->logout();
         }},
    };
    for (const SessionEnd& way : ends) {
        SCOPED_TRACE(way.name);
        ShellFixture f;
        FoldersUnder folders(f.dir.path());
        app::AppSettings(*f.defaults).setVerboseLogging(true);
        FakeOpenRouter openRouter;
        qputenv("CADREL_OPENROUTER_BASE_URL", openRouter.root().toString().toUtf8());
        const QString marker = QStringLiteral("Zephyrine") + QUuid::createUuid().toString(QUuid::Id128);
        const qint64 promptId =
            f.service.addPrompt(f.userId, QJsonObject{{"title", "Notes " + marker},
                                                      {"prompt", "Write about {{topic}}. " + marker}});
        QString storedKey = QStringLiteral("sk-or-v1-test");
        app::RootServices::Options options = f.options();
        options.openRouterKey = core::OpenRouterKey::Backend{
            [&storedKey] { return std::optional(storedKey); },
            [&storedKey](const QString& k) { storedKey = k; }, [&storedKey] { storedKey.clear(); }};
        auto services = std::make_unique<app::RootServices>(std::move(options));
        f.signIn(*services);
        app::FocusedValues focused(false);
        auto view = std::make_unique<app::RootView>(services.get(), &focused);
        view->resize(1100, 700);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->model()->content() == Content::library; }));
        ASSERT_TRUE(waitUntil([&] { return services->libraryStore()->prompt(promptId) != nullptr; }));
        const QString token = services->api()->currentToken().value_or(QString());
        ASSERT_FALSE(token.isEmpty());

        // The account in use: a search in the Quick Panel, a remembered value, a Playground run
        // kept in the history, a downloaded picture.
        app::QuickPanelModel& panel = services->quickPanel()->model();
        panel.setQuery(QStringLiteral("Notes ") + marker.left(12));
        app::VariableValueStore(*f.defaults).save({{"topic", "value " + marker}}, promptId);

        app::PlaygroundController& playground = services->playground()->controller();
        playground.model().setUserMessage("Tell me about " + marker);
        openRouter.queueChat(200, {FakeOpenRouter::deltaEvent("Answer " + marker), "data: [DONE]\n"});
        playground.run();
        ASSERT_TRUE(waitUntil([&] {
            return !playground.model().isRunning() &&
                   !app::PlaygroundHistoryStore(app::PlaygroundHistoryStore::defaultPath()).load().isEmpty();
        }));
        ASSERT_TRUE(playground.model().responseText().contains(marker));

        QNetworkAccessManager network;
        QNetworkRequest upload(f.service.baseUrl().resolved(QUrl("api/upload")));
        upload.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        upload.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply* uploaded = network.post(
            upload, QJsonDocument(QJsonObject{{"base64", QString::fromLatin1(pngCarrying(marker).toBase64())},
                                              {"filename", "picture.png"},
                                              {"contentType", "image/png"}})
                        .toJson());
        ASSERT_TRUE(waitUntil([&] { return uploaded->isFinished(); }));
        const QUrl picture = f.service.baseUrl().resolved(
            QUrl(QJsonDocument::fromJson(uploaded->readAll()).object().value("url").toString()));
        uploaded->deleteLater();
        services->images().request(picture);
        ASSERT_TRUE(waitUntil(
            [&] { return services->images().phase(picture) == app::RemoteImageLoader::Phase::loaded; }));

        const QList<QByteArray> needles{marker.toUtf8(), token.toUtf8()};
        ASSERT_FALSE(filesHolding(f.dir.path(), {marker.toUtf8()}).isEmpty());
        auto* library = qobject_cast<app::LibrarySplitView*>(view->content());
        ASSERT_NE(library, nullptr);

        way.end(f, *services, *library, token);
        ASSERT_TRUE(waitUntil([&] { return view->model()->content() == Content::signIn; }));
        // The library's emptying and erase go on on a thread of their own.
        ASSERT_TRUE(waitUntil([&] { return !services->eraseRetry()->owed(); }));
        // Deleted views go once control is back in the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(filesHolding(f.dir.path(), needles), QStringList());
        EXPECT_EQ(widgetsShowing(marker), QStringList());
        EXPECT_EQ(panel.query(), QString());
        EXPECT_EQ(playground.model().userMessage(), QString());
        EXPECT_EQ(playground.model().responseText(), QString());
        EXPECT_EQ(services->images().phase(picture), app::RemoteImageLoader::Phase::idle);

        view.reset();
        services.reset();
        app::VerboseLog::setEnabled(false);
        qunsetenv("CADREL_OPENROUTER_BASE_URL");
    }
}

// A session the service ended (an expired token) leaves the screen empty but keeps what its owner
// made here outside the library, as it keeps the library: signing back in finds the Playground's
// runs and the remembered values; somebody else signing in does not.
TEST(SignedOutLeavesNothing, AnEndedSessionKeepsItsOwnersHistoryUntilAnotherAccountSignsIn) {
    ShellFixture f;
    FoldersUnder folders(f.dir.path());
    FakeOpenRouter openRouter;
    qputenv("CADREL_OPENROUTER_BASE_URL", openRouter.root().toString().toUtf8());
    const qint64 promptId =
        f.service.addPrompt(f.userId, QJsonObject{{"title", "Notes"}, {"prompt", "{{topic}}"}});
    QString storedKey = QStringLiteral("sk-or-v1-test");
    app::RootServices::Options options = f.options();
    options.openRouterKey = core::OpenRouterKey::Backend{[&storedKey] { return std::optional(storedKey); },
                                                         [&storedKey](const QString& k) { storedKey = k; },
                                                         [&storedKey] { storedKey.clear(); }};
    auto services = std::make_unique<app::RootServices>(std::move(options));
    f.signIn(*services);
    const auto history = [] {
        return app::PlaygroundHistoryStore(app::PlaygroundHistoryStore::defaultPath()).load();
    };
    app::PlaygroundController& playground = services->playground()->controller();
    playground.model().setUserMessage(QStringLiteral("Tell me more"));
    openRouter.queueChat(200, {FakeOpenRouter::deltaEvent("More"), "data: [DONE]\n"});
    playground.run();
    ASSERT_TRUE(waitUntil([&] { return !playground.model().isRunning() && !history().isEmpty(); }));
    app::VariableValueStore values(*f.defaults);
    values.save({{"topic", "tides"}}, promptId);
    const auto endSession = [&] {
        f.service.revokeToken(services->api()->currentToken().value_or(QString()));
        services->sync()->requestPull();
        ASSERT_TRUE(waitUntil([&] { return !services->auth()->isAuthenticated(); }));
    };

    ASSERT_NO_FATAL_FAILURE(endSession());
    EXPECT_EQ(playground.model().userMessage(), QString());
    EXPECT_EQ(playground.model().responseText(), QString());
    QCoro::waitFor(services->auth()->login(f.userName, f.password));
    ASSERT_TRUE(services->auth()->isAuthenticated());
    EXPECT_EQ(history().size(), 1);
    EXPECT_EQ(values.values(promptId).value("topic"), QStringLiteral("tides"));

    ASSERT_NO_FATAL_FAILURE(endSession());
    f.service.addUser("second@cadrel.local", "second@cadrel.local", "second-password");
    QCoro::waitFor(services->auth()->login("second@cadrel.local", "second-password"));
    ASSERT_TRUE(services->auth()->isAuthenticated());
    EXPECT_TRUE(history().isEmpty());
    EXPECT_TRUE(values.values(promptId).isEmpty());

    services.reset();
    qunsetenv("CADREL_OPENROUTER_BASE_URL");
}

} // namespace
} // namespace cadrel::test
