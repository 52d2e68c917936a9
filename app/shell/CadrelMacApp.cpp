#include "app/shell/CadrelMacApp.h"

#include "app/auth/WebAuthCallbackInbox.h"
#include "app/common/AppNotifications.h"
#include "app/common/AppWindows.h"
#include "app/common/CloseWindowKey.h"
#include "app/common/FocusedValues.h"
#include "app/common/LinkOpener.h"
#include "app/common/PopupKeyGuard.h"
#include "app/common/WindowPlacement.h"
#include "app/detail/DetailServices.h"
#include "app/detail/PromptDetailWindow.h"
#include "app/editor/PromptFormView.h"
#include "app/editor/UnsavedEditsNotice.h"
#include "app/editor/UnsavedFormsQuestion.h"
#include "app/platform/InstanceReply.h"
#include "app/platform/InstanceRequest.h"
#include "app/platform/QuitSignals.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/settings/AppSettings.h"
#include "app/settings/AppearanceModeBinding.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/AppCommands.h"
#include "app/shell/DeepLinkHandler.h"
#include "app/shell/KeyboardShortcuts.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuBarRootModel.h"
#include "app/shell/MenuBarRootView.h"
#include "app/shell/ServicesProvider.h"
#include "app/shell/UpdateController.h"
#include "app/shell/WindowCoordinator.h"
#include "core/api/AuthService.h"
#include "core/api/NotificationCenter.h"
#include "core/api/ServiceEndpoints.h"
#include "theme/BrandLogo.h"
#include "theme/PortalColorSchemeSource.h"
#include "theme/ThemeController.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace cadrel::app {

namespace {

constexpr int quickPanelPrepareDelayMs = 1500;

} // namespace

CadrelMacApp::CadrelMacApp(RootServices::Options options, QObject* parent)
    : QObject(parent), m_services(new RootServices(std::move(options), this)),
      m_focused(new FocusedValues(true, this)), m_commands(nullptr),
      m_theme(new theme::ThemeController(new theme::PortalColorSchemeSource, this)) {
    QPointer<QuickPanelController> panel(m_services->quickPanel());
    m_commands = new AppCommands(
        AppCommandsServices{
            .focused = *m_focused,
            .updates = *m_services->updates(),
            .windows = *m_services->windowCoordinator(),
            .toggleQuickPanel =
                [panel] {
                    if (panel)
                        panel->toggle();
                },
            .showKeyboardShortcuts = [] { AppNotifications::post(AppNotification::showKeyboardShortcuts); },
            .openUrl =
                [this](const QUrl& url, std::function<void()> failed) {
                    LinkOpener::open(url, this, std::move(failed));
                },
            .showAbout = [this] { showAbout(); },
            .quit = &CadrelMacApp::quitUnlessKeptEditing},
        this);

    KeyboardShortcuts* shortcuts = m_services->shortcuts();
    auto followHotKey = [this, shortcuts] {
        m_commands->setGlobalQuickPanelChord(shortcuts->registeredShortcut(KeyboardShortcuts::quickPanel));
    };
    connect(shortcuts, &KeyboardShortcuts::registrationChanged, this, followHotKey);
    followHotKey();

    bindAppearanceMode(*m_services->appSettings(), *m_theme);
    installOpenWindowAction();
    m_services->windowCoordinator()->setOpenSettingsAction([this] { openSettings(); });
    connect(m_services->windowCoordinator(), &WindowCoordinator::activationRequested, this,
            &CadrelMacApp::activateApplication);
    connect(m_services->deepLinks(), &DeepLinkHandler::activationRequested, this,
            &CadrelMacApp::activateApplication);
    connect(m_services->servicesProvider(), &ServicesProvider::userMessage, this, &CadrelMacApp::notifyUser);
    // Prompt windows close when their session ends (connected later, so told after this): when they
    // were all that was open, the main window comes back with the sign-in screen rather than the
    // application ending under the user.
    core::AuthService* auth = m_services->auth();
    connect(auth, &core::AuthService::isAuthenticatedChanged, this, [this, auth] {
        if (auth->isAuthenticated() || !QApplication::quitOnLastWindowClosed() ||
            AppWindows::visibleMainWindow())
            return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<PromptDetailWindow*>(top) && top->isVisible()) {
                openMainWindow();
                return;
            }
        }
    });
    // The logo mark, the same as the installed icon; every window and the tray icon take it from
    // the application.
    QApplication::setWindowIcon(theme::BrandLogo::icon());
    // Every window's shortcuts wait while a drop-down, completer or popover has the keys.
    PopupKeyGuard::install();
}

CadrelMacApp::~CadrelMacApp() {
    delete m_menuBarWindow;
    delete m_settingsWindow;
    // Deleting one window can take others with it, so the list is made of guards first.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QString id = AppWindows::identifier(window);
        if (id == AppWindows::mainWindowId || id == AppWindows::promptDetailWindowId)
            windows.append(window);
    }
    qDeleteAll(windows);
    // The commands follow the focused window, which still changes while the services' own windows
    // (the session-end notice) go with them: they must not outlive their services' end.
    delete m_commands;
    m_commands = nullptr;
}

void CadrelMacApp::start() {
    QApplication::setQuitOnLastWindowClosed(true);
    setUpTray();
    openMainWindow();
    // Once the start is over, the Quick Panel is built and its results made ready, so the first
    // press of the hot key only shows it.
    QTimer::singleShot(quickPanelPrepareDelayMs, m_services->quickPanel(), &QuickPanelController::prepare);
}

MainWindow* CadrelMacApp::openMainWindow() {
    auto* window = new MainWindow(m_services, m_focused, m_commands);
    connect(window, &MainWindow::appeared, this, &CadrelMacApp::installOpenWindowAction);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void CadrelMacApp::openSettings() {
    if (!m_settingsWindow) {
        m_settingsWindow = new SettingsWindow(m_services->settingsServices());
        CloseWindowKey::install(m_settingsWindow);
    }
    if (m_settingsWindow->isHidden())
        WindowPlacement::placeOverMainWindow(m_settingsWindow);
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void CadrelMacApp::openPromptDetail(qint64 promptId) {
    // One window per prompt: asking again brings the open one forward.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<PromptDetailWindow*>(top);
        if (open && open->promptId() == promptId && !open->isHidden()) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
    auto* window = new PromptDetailWindow(m_services->detailServices(), promptId);
    AppWindows::mark(window, AppWindows::promptDetailWindowId);
    CloseWindowKey::install(window);
    window->resize(900, 720);
    WindowPlacement::placeOverMainWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
}

// What a main window's appearance installs; it opens windows of the two window groups.
void CadrelMacApp::installOpenWindowAction() {
    QPointer<CadrelMacApp> self(this);
    m_services->windowCoordinator()->setOpenWindowAction(
        [self](const QString& identifier, std::optional<qint64> value) {
            if (!self)
                return;
            if (identifier == AppWindows::promptDetailWindowId && value)
                self->openPromptDetail(*value);
            else if (identifier == AppWindows::mainWindowId)
                self->openMainWindow();
        });
}

void CadrelMacApp::activateApplication() {
    if (QApplication::activeWindow())
        return;
    if (QWidget* window = AppWindows::visibleMainWindow()) {
        window->raise();
        window->activateWindow();
    }
}

void CadrelMacApp::quitUnlessKeptEditing() {
    // The forms first, then the text a session's end left to copy: quitting lets both go.
    UnsavedFormsQuestion::askThen(
        nullptr, [] { UnsavedEditsNotice::askBeforeQuitThen([] { QApplication::quit(); }); });
}

void CadrelMacApp::quitOnSignals() {
    if (m_quitSignals)
        return;
    m_quitSignals = new QuitSignals(this);
    connect(m_quitSignals, &QuitSignals::received, this, &CadrelMacApp::quitForSignal);
    // However the quit began, its waits run inside aboutToQuit: a signal there ends nothing sooner.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });
}

void CadrelMacApp::quitForSignal(int signal) {
    const char* name = sigabbrev_np(signal);
    if (m_quitting) {
        qInfo("Cadrel: SIG%s while quitting; the quit goes on as it was", name ? name : "?");
        return;
    }
    m_quitting = true;
    const QList<PromptFormView*> open = UnsavedFormsQuestion::forms(nullptr);
    const auto forms = std::count_if(open.cbegin(), open.cend(),
                                     [](const PromptFormView* form) { return form->holdsUnsavedChanges(); });
    qInfo("Cadrel: SIG%s: quitting%s", name ? name : "?",
          forms > 0 ? qPrintable(QStringLiteral(" (the text typed in %1 prompt form%2 was not saved)")
                                     .arg(forms)
                                     .arg(forms == 1 ? "" : "s"))
                    : "");
    // exit() rather than quit(): it leaves every event loop, those of open questions too, and no
    // window's close can refuse it. The quit's own waits follow in aboutToQuit as for Quit.
    QApplication::exit(0);
}

void CadrelMacApp::setUpTray() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_menuBarModel = new MenuBarRootModel(
        m_services->menuBarServices([this] { showAbout(); }, &CadrelMacApp::quitUnlessKeptEditing), this);
    m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_tray->setToolTip("Cadrel");
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            toggleMenuBarWindow();
    });
    connect(m_services->appSettings(), &AppSettings::showMenuBarItemChanged, this,
            &CadrelMacApp::followMenuBarItemSetting);
    followMenuBarItemSetting();
}

void CadrelMacApp::followMenuBarItemSetting() {
    const bool shown = m_services->appSettings()->showMenuBarItem();
    m_tray->setVisible(shown);
    if (!shown && m_menuBarWindow)
        m_menuBarWindow->hide();
    // With the tray icon the application stays reachable after its last window closes; without
    // it, closing the last window ends the application as the user would expect.
    QApplication::setQuitOnLastWindowClosed(!shown);
}

void CadrelMacApp::toggleMenuBarWindow() {
    if (!m_menuBarModel)
        return;
    if (m_menuBarWindow && m_menuBarWindow->isVisible()) {
        m_menuBarWindow->hide();
        return;
    }
    if (!m_menuBarWindow) {
        m_menuBarWindow = new MenuBarRootView(m_menuBarModel);
        m_menuBarWindow->setWindowFlags(Qt::Popup);
    }
    m_menuBarWindow->adjustSize();
    QPoint at = QCursor::pos();
    if (QScreen* screen = QApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x() - m_menuBarWindow->width() / 2, area.left(),
                           area.right() - m_menuBarWindow->width()));
        at.setY(std::clamp(at.y(), area.top(), area.bottom() - m_menuBarWindow->height()));
    }
    m_menuBarWindow->move(at);
    m_menuBarWindow->show();
}

void CadrelMacApp::handleRequest(const InstanceRequest& request, InstanceReply* reply) {
    for (const QString& link : request.links) {
        // A waiting Google or Apple sign-in takes the browser's answer; every other link is a deep link.
        if (!m_services->webAuthInbox()->deliver(QUrl(link)))
            m_services->deepLinks()->handle(link);
    }
    if (request.saveSelection) {
        // The start that asked waits for the outcome and exits with it.
        ServicesProvider::Completion done;
        if (reply) {
            reply->defer();
            done = [guard = QPointer<InstanceReply>(reply)](const std::optional<QString>& failure) {
                if (guard)
                    guard->finish(failure);
            };
        }
        core::AuthService* auth = m_services->auth();
        if (request.selectionTooLarge) {
            m_services->servicesProvider()->refuseTooLargeSelection(done);
        } else if (auth->isLoading()) {
            // A start that has not yet restored its session answers once it knows who is signed in.
            auto once = std::make_shared<QMetaObject::Connection>();
            const QString text = request.selectedText;
            *once = connect(auth, &core::AuthService::isLoadingChanged, this, [this, once, text, done] {
                QObject::disconnect(*once);
                m_services->servicesProvider()->saveSelection(text, done);
            });
        } else {
            m_services->servicesProvider()->saveSelection(request.selectedText, done);
        }
    }
    if (request.toggleQuickPanel)
        m_services->quickPanel()->toggle();
    if (request.isEmpty())
        m_services->windowCoordinator()->showMainWindow();
}

void CadrelMacApp::notifyUser(const QString& title, const QString& message) {
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(title, message, QSystemTrayIcon::Warning);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void CadrelMacApp::showAbout() {
    QMessageBox::about(AppWindows::visibleMainWindow(), "About Cadrel",
                       QStringLiteral("Cadrel %1").arg(core::appVersionString()));
    activateApplication();
}

} // namespace cadrel::app
