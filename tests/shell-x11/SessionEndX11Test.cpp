// The end of a session, in the application's real windows over the fake service: a prompt's own
// window goes with the account that opened it, and text typed into a prompt form that a session
// the service ended took away is offered to copy, never silently dropped and never shown to the
// next account.
#include "app/common/AppNotifications.h"
#include "app/common/AppWindows.h"
#include "app/common/FocusedValues.h"
#include "app/detail/PromptDetailView.h"
#include "app/detail/PromptDetailWindow.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "app/editor/SessionEndForms.h"
#include "app/editor/UnsavedEditsNotice.h"
#include "app/editor/UnsavedFormsQuestion.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/PromptListView.h"
#include "app/playground/PlaygroundEditorPane.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/openrouter/OpenRouterKey.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Xdotool.h"
#include "theme/LongTextEdit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <functional>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = RootViewModel::Content;

namespace {

constexpr int longWait = 20000;

const QString otherEmail = QStringLiteral("other@cadrel.local");
const QString otherPassword = QStringLiteral("other-password");

// The application with its main window up and the fixture's account signed in.
struct Running {
    ShellFixture f;
    qint64 otherUser = 0;
    std::unique_ptr<CadrelMacApp> app;
    MainWindow* window = nullptr;

    // The OpenRouter key the Playground finds stored (none when empty), kept in memory.
    QString openRouterKey;

    explicit Running(const QString& storedOpenRouterKey = QString()) : openRouterKey(storedOpenRouterKey) {
        f.service.addPrompt(f.userId, QJsonObject{{"title", "First"}, {"prompt", "Alpha body"}});
        f.service.addPrompt(f.userId, QJsonObject{{"title", "Second"}, {"prompt", "Beta body"}});
        otherUser = f.service.addUser(otherEmail, otherEmail, otherPassword);
        f.service.addPrompt(otherUser, QJsonObject{{"title", "Other's own"}, {"prompt", "Gamma body"}});
        RootServices::Options options = f.options();
        options.openRouterKey = cadrel::core::OpenRouterKey::Backend{
            [this]() -> std::optional<QString> {
                return openRouterKey.isEmpty() ? std::nullopt : std::optional(openRouterKey);
            },
            [this](const QString& k) { openRouterKey = k; }, [this] { openRouterKey.clear(); }};
        app = std::make_unique<CadrelMacApp>(std::move(options));
        f.signIn(*app->services());
        window = app->openMainWindow();
        window->resize(1024, 700);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_TRUE(waitUntil(
            [&] {
                return titles() == QStringList({"First", "Second"}) ||
                       titles() == QStringList({"Second", "First"});
            },
            longWait));
    }
    ~Running() {
        // Windows of the run that are still open go before the application they belong to.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<PromptDetailWindow*>(top))
                delete top;
        }
        app.reset();
    }

    Content content() const { return window->rootView()->model()->content(); }
    LibrarySplitView* library() const {
        return qobject_cast<LibrarySplitView*>(window->rootView()->content());
    }
    QListView* list() const { return library() ? library()->promptList()->list() : nullptr; }

    QStringList titles() const {
        QStringList shown;
        if (QListView* l = list()) {
            for (int row = 0; row < l->model()->rowCount(); ++row)
                shown << l->model()->index(row, 0).data().toString();
        }
        return shown;
    }

    QRect rowRect(const QString& title) const {
        QListView* l = list();
        for (int row = 0; l && row < l->model()->rowCount(); ++row) {
            if (l->model()->index(row, 0).data().toString() == title)
                return l->visualRect(l->model()->index(row, 0));
        }
        return {};
    }

    void clickRow(const QString& title) const {
        const QRect rect = rowRect(title);
        ASSERT_TRUE(rect.isValid()) << title.toStdString();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + 40, rect.center().y()));
    }

    // Right-click on the row, then "Open in New Window" in its menu; the window once it shows the
    // prompt.
    QPointer<PromptDetailWindow> openInNewWindow(const QString& title) const {
        const QRect rect = rowRect(title);
        EXPECT_TRUE(rect.isValid()) << title.toStdString();
        if (!rect.isValid())
            return nullptr;
        const QPoint at = list()->viewport()->mapToGlobal(QPoint(rect.left() + 40, rect.center().y()));
        cadrel::test::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
        QMenu* menu = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, longWait));
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Open in New Window"))
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(action).center());
        }
        QPointer<PromptDetailWindow> opened;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* w = qobject_cast<PromptDetailWindow*>(top);
                    if (w && w->isVisible() && w->detailView() && w->windowTitle() == title)
                        opened = w;
                }
                return !opened.isNull();
            },
            longWait));
        return opened;
    }

    // Types into the sign-in screen's fields, as the user signs in.
    void signInOnScreen(const QString& identifier, const QString& password) const {
        ASSERT_TRUE(waitUntil([&] { return content() == Content::signIn; }, longWait));
        const auto field = [&](const QString& placeholder) -> QLineEdit* {
            for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
                if (edit->isVisible() && edit->placeholderText() == placeholder)
                    return edit;
            }
            return nullptr;
        };
        QLineEdit* name = field(QStringLiteral("Email or username"));
        QLineEdit* secret = field(QStringLiteral("Password"));
        ASSERT_TRUE(name && secret);
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClicks(name, identifier);
        QTest::mouseClick(secret, Qt::LeftButton);
        QTest::keyClicks(secret, password);
        QTest::keyClick(secret, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return content() == Content::library; }, longWait));
    }

    // Back to the main window from another one, as the user's window manager would take them.
    void focusMainWindow() const {
        const QString id = QString::number(window->winId());
        cadrel::test::xdotool({"windowraise", id});
        cadrel::test::xdotool({"windowfocus", "--sync", id});
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    UnsavedEditsNotice* notice() const { return app->services()->sessionEndForms()->notice(); }

    // The library window's Playground, opened as its menu entry opens it.
    PlaygroundEditorPane* openPlayground() const {
        AppNotifications::post(AppNotification::openPlaygroundPane);
        PlaygroundEditorPane* pane = nullptr;
        waitUntil(
            [&] {
                pane = library() ? library()->findChild<PlaygroundEditorPane*>() : nullptr;
                return pane && pane->isVisible() && pane->userEditor()->isVisible();
            },
            longWait);
        return pane && pane->userEditor()->isVisible() ? pane : nullptr;
    }
};

// Every form of every window, and whether any of them still exists.
bool noFormLeft() {
    return UnsavedFormsQuestion::forms(nullptr).isEmpty();
}

bool noPromptWindowLeft() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<PromptDetailWindow*>(top))
            return false;
    }
    return true;
}

// Every text any widget of any window shows, to look for a leftover of the account that left.
bool anyWindowShows(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* w : std::as_const(widgets)) {
            if (!w->isVisible())
                continue;
            if (w->windowTitle().contains(text))
                return true;
            if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->text().contains(text))
                return true;
            if (auto* label = qobject_cast<QLabel*>(w); label && label->text().contains(text))
                return true;
        }
    }
    return false;
}

const UnsavedEdit* editHeaded(const UnsavedEditsNotice* notice, const QString& heading) {
    for (const UnsavedEdit& edit : notice->edits()) {
        if (edit.heading == heading)
            return &edit;
    }
    return nullptr;
}

QString fieldText(const UnsavedEdit& edit, const QString& label) {
    for (const UnsavedEdit::Field& field : edit.fields) {
        if (field.label == label)
            return field.text;
    }
    return {};
}

// Presses the notice's Copy button of that field and returns what reached the clipboard.
QString copied(UnsavedEditsNotice* notice, const QString& heading, const QString& label) {
    for (int e = 0; e < notice->edits().size(); ++e) {
        if (notice->edits().at(e).heading != heading)
            continue;
        const QList<UnsavedEdit::Field>& fields = notice->edits().at(e).fields;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).label != label)
                continue;
            QApplication::clipboard()->clear();
            QPushButton* copy = notice->copyButton(e, i);
            if (!copy)
                return {};
            copy->ensurePolished();
            QTest::mouseClick(copy, Qt::LeftButton);
            waitUntil([] { return !QApplication::clipboard()->text().isEmpty(); }, longWait);
            return QApplication::clipboard()->text();
        }
    }
    return {};
}

// The window the X server keeps `window` above (its WM_TRANSIENT_FOR), as a window manager reads it.
QString transientFor(const QWidget* window) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), "WM_TRANSIENT_FOR"});
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("<xprop timed out>");
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype hash = out.lastIndexOf(u'#');
    if (hash < 0)
        return out;
    bool ok = false;
    const qulonglong id = out.mid(hash + 1).trimmed().toULongLong(&ok, 16);
    return ok ? QString::number(id) : out;
}

} // namespace

// Signing out, from the account menu or from the command palette, takes the prompt windows with
// it; signed in again, a prompt opens in its own window as before.
TEST(SessionEndX11, SigningOutClosesThePromptWindowsAndSigningInOpensThemAgain) {
    Running r;
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the account menu",
         [&] {
             QMenu* menu = r.library()->sidebar()->accountMenuButton()->menu();
             ASSERT_NE(menu, nullptr);
             QAction* signOut = menu->actions().last();
             ASSERT_EQ(signOut->text(), QStringLiteral("Sign out"));
             signOut->trigger();
         }},
        {"the command palette",
         [&] {
             r.focusMainWindow();
             QTest::keyClick(r.window, Qt::Key_K, Qt::ControlModifier);
             CommandPalette* palette = nullptr;
             ASSERT_TRUE(waitUntil(
                 [&] {
                     return (palette = qobject_cast<CommandPalette*>(
                                 r.library()->presentedSheet(LibrarySheet::commandPalette)));
                 },
                 longWait));
             QTest::keyClicks(palette->searchField(), "sign");
             QTest::keyClick(palette->searchField(), Qt::Key_Return);
         }},
    };
    for (const auto& [way, signOut] : ways) {
        SCOPED_TRACE(way);
        QPointer<PromptDetailWindow> opened = r.openInNewWindow(QStringLiteral("Second"));
        ASSERT_FALSE(opened.isNull());
        QPointer<PromptDetailView> shown = opened->detailView();

        signOut();
        ASSERT_TRUE(waitUntil([&] { return r.content() == Content::signIn; }, longWait));
        EXPECT_TRUE(waitUntil([&] { return opened.isNull() && shown.isNull(); }, longWait))
            << "the prompt's window is closed and deleted with its view";
        EXPECT_TRUE(noPromptWindowLeft());
        EXPECT_FALSE(anyWindowShows(QStringLiteral("Second")));
        EXPECT_FALSE(r.f.token->has_value());
        EXPECT_EQ(r.notice(), nullptr) << "a sign-out with nothing typed has nothing to tell";
        EXPECT_TRUE(r.window->isVisible());

        r.signInOnScreen(ShellFixture::userName, ShellFixture::password);
        ASSERT_TRUE(waitUntil([&] { return r.titles().size() == 2; }, longWait));
        QPointer<PromptDetailWindow> again = r.openInNewWindow(QStringLiteral("Second"));
        ASSERT_FALSE(again.isNull());
        EXPECT_EQ(again->detailView()->prompt()->title(), QStringLiteral("Second"));
        again->close();
        ASSERT_TRUE(waitUntil([&] { return again.isNull(); }, longWait));
    }
}

// The service refuses the token (revoked on its side) while the library window's editor and a
// prompt window's edit sheet hold typed text: the next request ends the session, the windows go,
// and the notice offers each text to copy. No token is left, and the next account sees nothing of
// the first one's text or library.
TEST(SessionEndX11, EditsASessionEndedByTheServiceTookAreOfferedToCopyAndHiddenFromTheNextAccount) {
    Running r;
    // The second prompt's window, its edit sheet and a change to its title.
    QPointer<PromptDetailWindow> opened = r.openInNewWindow(QStringLiteral("Second"));
    ASSERT_FALSE(opened.isNull());
    auto* edit = opened->detailView()->findChild<QAbstractButton*>(QStringLiteral("edit"));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    QPointer<PromptFormView> inSheet;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (PromptFormView* form : UnsavedFormsQuestion::forms(opened))
                if (form->isVisible())
                    inSheet = form;
            return !inSheet.isNull();
        },
        longWait));
    QTest::mouseClick(inSheet->titleField(), Qt::LeftButton);
    inSheet->titleField()->end(false);
    QTest::keyClicks(inSheet->titleField(), " kept");

    // The first prompt in the library window's editor, its title and body changed.
    r.focusMainWindow();
    r.clickRow(QStringLiteral("First"));
    QAbstractButton* libraryEdit = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* detail = qobject_cast<PromptDetailView*>(r.library()->detailWidget());
            return detail && (libraryEdit = detail->findChild<QAbstractButton*>(QStringLiteral("edit")));
        },
        longWait));
    QTest::mouseClick(libraryEdit, Qt::LeftButton);
    QPointer<PromptFormView> inLibrary;
    ASSERT_TRUE(waitUntil(
        [&] { return (inLibrary = qobject_cast<PromptFormView*>(r.library()->detailWidget())); }, longWait));
    QTest::mouseClick(inLibrary->titleField(), Qt::LeftButton);
    inLibrary->titleField()->end(false);
    QTest::keyClicks(inLibrary->titleField(), " draft");
    QTest::mouseClick(inLibrary->bodyEditor(), Qt::LeftButton);
    QTest::keyClick(inLibrary->bodyEditor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(inLibrary->bodyEditor(), Qt::Key_Return);
    QTest::keyClicks(inLibrary->bodyEditor(), "Typed line");
    const QString typedBody = inLibrary->model().promptBody;
    ASSERT_TRUE(typedBody.contains(QStringLiteral("Typed line")));
    ASSERT_EQ(inSheet->titleField()->text(), QStringLiteral("Second kept"));

    const QString firstToken = **r.f.token;
    r.f.service.revokeToken(firstToken);
    r.app->services()->sync()->requestSync();

    ASSERT_TRUE(waitUntil([&] { return r.notice() && r.notice()->isVisible(); }, longWait));
    EXPECT_EQ(r.content(), Content::signIn);
    EXPECT_FALSE(r.f.token->has_value()) << "no token kept after the end";
    EXPECT_FALSE(r.app->services()->api()->currentToken().has_value());
    EXPECT_TRUE(
        waitUntil([&] { return opened.isNull() && inSheet.isNull() && inLibrary.isNull(); }, longWait));
    EXPECT_TRUE(waitUntil(noFormLeft, longWait));

    UnsavedEditsNotice* notice = r.notice();
    EXPECT_TRUE(anyWindowShows(QStringLiteral("Your session ended, so you were signed out")));
    ASSERT_EQ(notice->edits().size(), 2);
    const QString firstHeading = QString::fromUtf8("Changes to “First”");
    const QString secondHeading = QString::fromUtf8("Changes to “Second”");
    const UnsavedEdit* first = editHeaded(notice, firstHeading);
    const UnsavedEdit* second = editHeaded(notice, secondHeading);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(fieldText(*first, "Title"), QStringLiteral("First draft"));
    EXPECT_EQ(fieldText(*first, "Prompt"), typedBody);
    EXPECT_EQ(fieldText(*second, "Title"), QStringLiteral("Second kept"));
    EXPECT_EQ(copied(notice, firstHeading, "Prompt"), typedBody) << "copied word for word, line ends kept";
    EXPECT_EQ(copied(notice, secondHeading, "Title"), QStringLiteral("Second kept"));

    // Escape does not throw the text away; Close does, once the user has what they need.
    notice->activateWindow();
    QTest::keyClick(notice, Qt::Key_Escape);
    EXPECT_TRUE(notice->isVisible());
    QPointer<UnsavedEditsNotice> closing = notice;
    QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }, longWait));

    // The other account signs in: its own library only, nothing typed by the first.
    r.signInOnScreen(otherEmail, otherPassword);
    ASSERT_TRUE(waitUntil([&] { return r.titles() == QStringList{"Other's own"}; }, longWait));
    EXPECT_EQ(r.notice(), nullptr);
    EXPECT_TRUE(noFormLeft());
    EXPECT_TRUE(noPromptWindowLeft());
    for (const QString& leftover :
         {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Typed line")})
        EXPECT_FALSE(anyWindowShows(leftover)) << leftover.toStdString();
    ASSERT_TRUE(r.f.token->has_value());
    EXPECT_NE(**r.f.token, firstToken);
}

// A new prompt's form loses its account when its own save is refused (the token was revoked): the
// notice stays beside the sign-in screen, so the same account, signed in again, pastes the text into
// a new form and saves it; it goes the moment another account signs in.
TEST(SessionEndX11, ANewPromptRefusedWithItsSessionCanBeSavedAgainAndIsHiddenFromTheNextAccount) {
    Running r;
    const auto newPromptForm = [&] {
        r.focusMainWindow();
        // Through the X server, as the user presses it: with the notice up, transient for the main
        // window, a key QTest makes up does not reach the window's shortcuts.
        cadrel::test::xdotool({"key", "ctrl+n"});
        QPointer<PromptFormView> form;
        EXPECT_TRUE(waitUntil(
            [&] { return (form = qobject_cast<PromptFormView*>(r.library()->detailWidget())); }, longWait));
        return form;
    };
    QPointer<PromptFormView> form = newPromptForm();
    ASSERT_FALSE(form.isNull());
    QTest::mouseClick(form->titleField(), Qt::LeftButton);
    QTest::keyClicks(form->titleField(), "Unsent idea");
    QTest::mouseClick(form->bodyEditor(), Qt::LeftButton);
    QTest::keyClicks(form->bodyEditor(), "Remember this text");
    ASSERT_TRUE(form->saveButton()->isEnabled());

    r.f.service.revokeToken(**r.f.token);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return r.notice() && r.notice()->isVisible(); }, longWait));
    EXPECT_TRUE(waitUntil([&] { return form.isNull(); }, longWait));
    EXPECT_EQ(r.content(), Content::signIn);
    EXPECT_FALSE(r.f.token->has_value());
    EXPECT_EQ(r.f.service.prompts(r.f.userId).size(), 2) << "nothing was created";
    QPointer<UnsavedEditsNotice> notice = r.notice();
    ASSERT_EQ(notice->edits().size(), 1);
    const UnsavedEdit& edit = notice->edits().first();
    EXPECT_EQ(edit.heading, QStringLiteral("New prompt"));
    EXPECT_FALSE(edit.saveWasWaiting) << "the refusal came before the end";
    EXPECT_EQ(edit.fields,
              (QList<UnsavedEdit::Field>{{"Title", "Unsent idea"}, {"Prompt", "Remember this text"}}));

    // The same account, by the service's own id, signs in beside the notice and saves the text.
    r.signInOnScreen(ShellFixture::userName, ShellFixture::password);
    EXPECT_EQ(r.notice(), notice.data());
    ASSERT_FALSE(notice.isNull());
    ASSERT_EQ(copied(notice, "New prompt", "Prompt"), QStringLiteral("Remember this text"));
    form = newPromptForm();
    ASSERT_FALSE(form.isNull());
    QTest::mouseClick(form->titleField(), Qt::LeftButton);
    QTest::keyClicks(form->titleField(), "Unsent idea");
    QTest::mouseClick(form->bodyEditor(), Qt::LeftButton);
    QTest::keyClick(form->bodyEditor(), Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return r.f.service.prompts(r.f.userId).size() == 3; }, longWait));
    ASSERT_TRUE(waitUntil([&] { return form.isNull(); }, longWait)) << "the saved form gives way";
    bool saved = false;
    for (const QJsonValue& p : r.f.service.prompts(r.f.userId))
        saved |= p.toObject()["prompt"].toString() == QStringLiteral("Remember this text");
    EXPECT_TRUE(saved);

    // A sign-out the user chose with nothing typed leaves the notice as it is; the next account ends
    // it.
    QMenu* menu = r.library()->sidebar()->accountMenuButton()->menu();
    ASSERT_NE(menu, nullptr);
    menu->actions().last()->trigger();
    ASSERT_TRUE(waitUntil([&] { return r.content() == Content::signIn; }, longWait));
    EXPECT_EQ(r.notice(), notice.data());
    r.signInOnScreen(otherEmail, otherPassword);
    EXPECT_EQ(r.notice(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return notice.isNull(); }, longWait));
    ASSERT_TRUE(waitUntil([&] { return r.titles() == QStringList{"Other's own"}; }, longWait));
    EXPECT_FALSE(anyWindowShows(QStringLiteral("Unsent idea")));
    EXPECT_FALSE(anyWindowShows(QStringLiteral("Remember this text")));
}

// With the main window closed and only a prompt's window open, the end of the session does not take
// the application's last window away under the user: the main window comes back with the sign-in
// screen.
TEST(SessionEndX11, TheMainWindowComesBackWhenThePromptWindowWasTheLastOne) {
    Running r;
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(true);
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    QPointer<PromptDetailWindow> opened = r.openInNewWindow(QStringLiteral("First"));
    ASSERT_FALSE(opened.isNull());
    QPointer<MainWindow> first = r.window;
    r.window->close();
    ASSERT_TRUE(waitUntil([&] { return first.isNull() || !first->isVisible(); }, longWait));
    ASSERT_EQ(AppWindows::visibleMainWindow(), nullptr);

    r.f.service.revokeToken(**r.f.token);
    r.app->services()->sync()->requestSync();
    ASSERT_TRUE(waitUntil([&] { return opened.isNull(); }, longWait));
    auto* shown = qobject_cast<MainWindow*>(AppWindows::visibleMainWindow());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(
        waitUntil([&] { return shown->rootView()->model()->content() == Content::signIn; }, longWait));
    EXPECT_EQ(lastClosed.count(), 0);
    EXPECT_FALSE(r.f.token->has_value());
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
    if (!first.isNull())
        r.window = first;
    else
        r.window = shown;
}

// A new prompt's save still waiting for the service when the user signs out may or may not be made:
// the user is asked about the change the service has not confirmed, and once they sign out anyway
// the notice lists its text and says it may have been saved, in the words of a sign-out they chose.
TEST(SessionEndX11, ASaveStillWaitingAtSignOutIsListedAsPerhapsSaved) {
    Running r;
    r.focusMainWindow();
    QTest::keyClick(r.window, Qt::Key_N, Qt::ControlModifier);
    QPointer<PromptFormView> form;
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<PromptFormView*>(r.library()->detailWidget())); },
                          longWait));
    QTest::mouseClick(form->titleField(), Qt::LeftButton);
    QTest::keyClicks(form->titleField(), "Waiting idea");
    QTest::mouseClick(form->bodyEditor(), Qt::LeftButton);
    QTest::keyClicks(form->bodyEditor(), "Body on its way");
    r.f.service.holdRequest(1);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return r.f.service.isHoldingRequest(); }, longWait));

    QMenu* menu = r.library()->sidebar()->accountMenuButton()->menu();
    ASSERT_NE(menu, nullptr);
    menu->actions().last()->trigger();
    QPointer<QMessageBox> question;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QStringLiteral("unsentChangesQuestion") && top->isVisible())
                    question = qobject_cast<QMessageBox*>(top);
            }
            return !question.isNull();
        },
        longWait));
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == QStringLiteral("Sign Out Anyway"))
            button->click();
    }
    ASSERT_TRUE(waitUntil([&] { return r.content() == Content::signIn; }, longWait));
    EXPECT_FALSE(r.f.token->has_value());
    ASSERT_TRUE(waitUntil([&] { return r.notice() && r.notice()->isVisible(); }, longWait));
    ASSERT_EQ(r.notice()->edits().size(), 1);
    const UnsavedEdit& edit = r.notice()->edits().first();
    EXPECT_TRUE(edit.saveWasWaiting);
    EXPECT_EQ(fieldText(edit, "Title"), QStringLiteral("Waiting idea"));
    EXPECT_EQ(fieldText(edit, "Prompt"), QStringLiteral("Body on its way"));
    // Said as it happened: the user signed out, the service ended nothing.
    EXPECT_TRUE(anyWindowShows(QStringLiteral("You signed out before these edits were saved")));
    EXPECT_TRUE(anyWindowShows(QStringLiteral("when you signed out: it may have been saved")));
    EXPECT_FALSE(anyWindowShows(QStringLiteral("session ended")));
    r.f.service.releaseHeldRequest(true);
    EXPECT_TRUE(waitUntil([&] { return r.f.service.requestsInProgress() == 0; }, longWait));
}

// The notice stays above the main window (a window manager keeps a transient window over its
// owner), without blocking it: the user signs in again on the main window beside it, and neither
// the sign-in screen replacing the library nor the library coming back closes it; Escape does not.
TEST(SessionEndX11, TheNoticeStaysAboveTheMainWindowWithoutBlockingIt) {
    Running r;
    r.clickRow(QStringLiteral("First"));
    QAbstractButton* edit = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* detail = qobject_cast<PromptDetailView*>(r.library()->detailWidget());
            return detail && (edit = detail->findChild<QAbstractButton*>(QStringLiteral("edit")));
        },
        longWait));
    QTest::mouseClick(edit, Qt::LeftButton);
    QPointer<PromptFormView> form;
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<PromptFormView*>(r.library()->detailWidget())); },
                          longWait));
    QTest::mouseClick(form->titleField(), Qt::LeftButton);
    form->titleField()->end(false);
    QTest::keyClicks(form->titleField(), " draft");

    r.f.service.revokeToken(**r.f.token);
    r.app->services()->sync()->requestSync();
    ASSERT_TRUE(waitUntil([&] { return r.notice() && r.notice()->isVisible(); }, longWait));
    QPointer<UnsavedEditsNotice> notice = r.notice();
    ASSERT_TRUE(waitUntil([&] { return r.content() == Content::signIn; }, longWait));
    ASSERT_NE(notice->windowHandle(), nullptr);
    EXPECT_EQ(notice->windowHandle()->transientParent(), r.window->windowHandle());
    EXPECT_EQ(transientFor(notice), QString::number(r.window->winId()));
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);

    // Escape, in the notice, leaves it open.
    notice->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(notice));
    QTest::keyClick(notice, Qt::Key_Escape);
    EXPECT_TRUE(notice->isVisible());

    // The main window takes the sign-in beside it; the library coming back leaves the notice open.
    r.focusMainWindow();
    r.signInOnScreen(ShellFixture::userName, ShellFixture::password);
    ASSERT_FALSE(notice.isNull());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(r.notice(), notice.data());
    EXPECT_EQ(transientFor(notice), QString::number(r.window->winId()));
    EXPECT_EQ(fieldText(notice->edits().first(), "Title"), QStringLiteral("First draft"));
}

// Quitting while the notice holds the text of a session the service ended asks first: Return
// presses nothing, Escape keeps the application and the text, and only Quit, chosen by name, quits.
TEST(SessionEndX11, QuittingAsksBeforeTheNoticesTextGoes) {
    Running r;
    r.clickRow(QStringLiteral("First"));
    QAbstractButton* edit = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* detail = qobject_cast<PromptDetailView*>(r.library()->detailWidget());
            return detail && (edit = detail->findChild<QAbstractButton*>(QStringLiteral("edit")));
        },
        longWait));
    QTest::mouseClick(edit, Qt::LeftButton);
    QPointer<PromptFormView> form;
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<PromptFormView*>(r.library()->detailWidget())); },
                          longWait));
    QTest::mouseClick(form->titleField(), Qt::LeftButton);
    form->titleField()->end(false);
    QTest::keyClicks(form->titleField(), " draft");
    r.f.service.revokeToken(**r.f.token);
    r.app->services()->sync()->requestSync();
    ASSERT_TRUE(waitUntil([&] { return r.notice() && r.notice()->isVisible(); }, longWait));
    QPointer<UnsavedEditsNotice> notice = r.notice();

    QAction* quit = nullptr;
    for (QAction* menu : r.window->menuBar()->actions()) {
        for (QAction* action : menu->menu() ? menu->menu()->actions() : QList<QAction*>{}) {
            if (action->objectName() == QStringLiteral("Quit Cadrel"))
                quit = action;
        }
    }
    ASSERT_NE(quit, nullptr);
    const auto question = [&]() -> QMessageBox* { return notice ? notice->quitQuestion() : nullptr; };
    const auto pressInQuestion = [&](Qt::Key key) {
        QMessageBox* box = question();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, key);
    };
    quit->trigger();
    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }, longWait));
    EXPECT_EQ(question()->parentWidget(), notice.data()) << "asked over the notice";
    pressInQuestion(Qt::Key_Return);
    // A button Return pressed would have closed the question at once.
    ASSERT_TRUE(question() && question()->isVisible()) << "Return chose nothing";
    pressInQuestion(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !question(); }, longWait));
    ASSERT_FALSE(notice.isNull());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(fieldText(notice->edits().first(), "Title"), QStringLiteral("First draft"));

    // Asked again, the user chooses Quit: the application's loop ends with it.
    bool choseQuit = false;
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = question();
        if (!box || !box->isVisible() || choseQuit)
            return;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("Quit")) {
                choseQuit = true;
                button->click();
            }
        }
    });
    poll.start(20);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(longWait);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(choseQuit);
}

// Text typed in the Playground's messages when the service refuses the token is offered in the
// notice beside the forms' text, word for word with its line ends; the Playground closes empty, and
// the next account finds neither the notice nor the text.
TEST(SessionEndX11, PlaygroundTextASessionEndedByTheServiceTookIsOfferedAndHiddenFromTheNextAccount) {
    Running r(QStringLiteral("sk-or-v1-test"));
    PlaygroundEditorPane* pane = r.openPlayground();
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(pane->systemEditor()->viewport(), Qt::LeftButton);
    QTest::keyClicks(pane->systemEditor(), "Answer like a harbour master.");
    QTest::mouseClick(pane->userEditor()->viewport(), Qt::LeftButton);
    QTest::keyClicks(pane->userEditor(), "When is high tide?");
    QTest::keyClick(pane->userEditor(), Qt::Key_Return);
    QTest::keyClicks(pane->userEditor(), "And low tide?");
    const QString typed = QStringLiteral("When is high tide?\nAnd low tide?");
    ASSERT_EQ(pane->userEditor()->text(), typed);

    r.f.service.revokeToken(**r.f.token);
    r.app->services()->sync()->requestSync();
    ASSERT_TRUE(waitUntil([&] { return r.notice() && r.notice()->isVisible(); }, longWait));
    EXPECT_EQ(r.content(), Content::signIn);
    EXPECT_FALSE(r.f.token->has_value());
    QPointer<UnsavedEditsNotice> notice = r.notice();
    EXPECT_EQ(transientFor(notice), QString::number(r.window->winId()));
    const UnsavedEdit* playground = editHeaded(notice, QStringLiteral("Playground"));
    ASSERT_NE(playground, nullptr);
    EXPECT_EQ(fieldText(*playground, "System message"), QStringLiteral("Answer like a harbour master."));
    EXPECT_EQ(copied(notice, QStringLiteral("Playground"), "User message"), typed);

    // The other account signs in on the main window beside the notice.
    r.focusMainWindow();
    r.signInOnScreen(otherEmail, otherPassword);
    ASSERT_TRUE(waitUntil([&] { return notice.isNull(); }, longWait));
    EXPECT_EQ(r.notice(), nullptr);
    PlaygroundEditorPane* theirs = r.openPlayground();
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->systemEditor()->text(), QString());
    EXPECT_EQ(theirs->userEditor()->text(), QString());
    for (const QString& leftover : {QStringLiteral("harbour master"), QStringLiteral("high tide")})
        EXPECT_FALSE(anyWindowShows(leftover)) << leftover.toStdString();
}
