/*
 * Shows and hides the quick panel and carries out what its model asks for. show() notes the active
 * window, places the panel on the screen under the mouse and focuses its first text input after a
 * short delay. From there the model's signals lead back here: to hide the panel, to finish a copy
 * by returning to the noted window, or to open something in the main program. The panel is built
 * once, by prepare() or the first show(), and reused afterwards.
 */
#include "app/quickpanel/QuickPanelController.h"

#include "app/common/AppNotifications.h"
#include "app/common/WindowOpener.h"
#include "app/quickpanel/QuickPanelLibrary.h"
#include "app/quickpanel/QuickPanelModel.h"
#include "app/quickpanel/QuickPanelView.h"
#include "app/quickpanel/QuickPanelWindow.h"
#include "app/settings/AppSettings.h"
#include "core/api/AuthService.h"
#include "core/sync/SyncEngine.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

namespace cadrel::app {

namespace {

// Depth first, in child order: the first text input that takes the focus.
QWidget* firstTextInput(QWidget* root) {
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        const bool textInput = qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget);
        if (textInput && widget->focusPolicy() != Qt::NoFocus && widget->isEnabled())
            return widget;
        // A text input that cannot take the focus is not returned, but its children are still
        // searched.
        if (QWidget* found = firstTextInput(widget))
            return found;
    }
    return nullptr;
}

} // namespace

QuickPanelController::QuickPanelController(QuickPanelServices services, QObject* parent)
    : QObject(parent), m_services(services),
      m_library(new QuickPanelLibrary(services.index, services.store, this)),
      m_model(new QuickPanelModel(*m_library, services.copier, this)) {
    // The signals report later changes only, so the current state is copied in by hand, here and
    // for pulling below.
    m_model->setSignedIn(m_services.auth.isAuthenticated());
    connect(&m_services.auth, &core::AuthService::isAuthenticatedChanged, m_model,
            [this] { m_model->setSignedIn(m_services.auth.isAuthenticated()); });
    m_model->setPulling(m_services.sync.isPulling());
    connect(&m_services.sync, &core::SyncEngine::isPullingChanged, m_model, &QuickPanelModel::setPulling);
    connect(m_model, &QuickPanelModel::dismissRequested, this, &QuickPanelController::hide);
    connect(m_model, &QuickPanelModel::dismissAndRestoreFocusRequested, this,
            &QuickPanelController::finishCopy);
    connect(m_model, &QuickPanelModel::openInMainRequested, this, &QuickPanelController::openInMain);
    connect(m_model, &QuickPanelModel::openActionRequested, this, &QuickPanelController::openAction);
    // The notification posted by the timer in show() comes back here, so the model hears of the
    // showing after the focus has been set.
    AppNotifications::observe(m_model, [this](AppNotification notification, const QVariantMap&) {
        if (notification == AppNotification::quickPanelDidShow)
            m_model->didShow();
    });
}

// The panel is created without this object as its parent, so it is deleted by hand. It has to go
// first: its view holds references to the model and library, which are children of this object and
// are destroyed after this body.
QuickPanelController::~QuickPanelController() {
    delete m_panel;
}

// Returns false, with nothing changed, when there is no screen to show the panel on.
bool QuickPanelController::show() {
    const auto area = screenAreaUnderMouse();
    if (!area)
        return false;
    // Has to be read before the panel is activated, or the panel itself would be noted as the
    // window to return to.
    m_previousWindow = m_services.desktop.activeWindow();
    QuickPanelWindow* panel = makePanel();
    // The fixed panelSize decides the position and the model decides the height, so the top edge
    // does not depend on how many rows are shown.
    const QRect frame = panelFrame(panelSize, *area);
    panel->setGeometry(QRect(frame.topLeft(), QSize(panelSize.width(), m_model->panelHeight())));
    if (!panel->isVisible()) {
        panel->winId(); // the hint goes on the native window before it is mapped
        m_services.desktop.keepOffTaskbarAndPager(panel->windowHandle());
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
    QPointer<QuickPanelWindow> guard(panel);
    // The focus is set after focusDelayMs, not at once. The panel is the timer's context, so
    // destroying it cancels the call.
    QTimer::singleShot(focusDelayMs, panel, [this, guard] {
        if (!guard)
            return;
        if (QWidget* input = firstTextInput(guard))
            input->setFocus(Qt::ActiveWindowFocusReason);
        emit didShow();
        AppNotifications::post(AppNotification::quickPanelDidShow);
    });
    // Reached before the timer fires, so isVisibleChanged() comes ahead of didShow().
    setVisible(true);
    return true;
}

// May be called with no panel built or when already hidden; setVisible() then emits nothing.
void QuickPanelController::hide() {
    if (m_panel)
        m_panel->hide();
    setVisible(false);
}

// Goes by the flag kept in setVisible(), not by the state of the window.
void QuickPanelController::toggle() {
    if (m_isVisible)
        hide();
    else
        show();
}

// Hides the panel first, then activates the noted window. One of the program's own windows is not
// activated from here.
void QuickPanelController::restoreFocus() {
    hide();
    if (m_previousWindow && !m_services.desktop.isOwnWindow(*m_previousWindow))
        m_services.desktop.activate(*m_previousWindow);
}

void QuickPanelController::finishCopy() {
    // Copied before restoreFocus(), because hide() emits a signal and a listener that shows the
    // panel again would replace m_previousWindow.
    const std::optional<DesktopWindows::WindowId> target = m_previousWindow;
    restoreFocus();
    const bool foreign = target && !m_services.desktop.isOwnWindow(*target);
    switch (m_services.settings.quickPanelCopyBehavior()) {
    case CopyBehavior::copy:
        break;
    // Dividing the total wait by the polling interval gives the number of retries.
    case CopyBehavior::copyPaste:
        // Only into the program the panel was called over: our own windows have their own paste.
        if (foreign)
            pasteWhenActive(*target, pasteWaitMs / pastePollMs);
        break;
    case CopyBehavior::copyHide:
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // The panel is hidden already; open menus close on their own.
            if (window->isVisible() && !(window->windowFlags() & Qt::Popup))
                window->showMinimized();
        }
        break;
    }
}

// Checks now and then once per interval until the tries run out: triesLeft 2 means up to three
// checks. If the target never becomes active, nothing is typed and the copied text is left for the
// user to paste.
void QuickPanelController::pasteWhenActive(DesktopWindows::WindowId target, int triesLeft) {
    // The window manager hands the focus over in its own time; typing before that would paste
    // into whatever still has it.
    if (m_services.desktop.activeWindow() == target) {
        m_services.desktop.typePaste();
        return;
    }
    if (triesLeft <= 0)
        return;
    QTimer::singleShot(pastePollMs, this,
                       [this, target, triesLeft] { pasteWhenActive(target, triesLeft - 1); });
}

// The panel is hidden before anything opens. For the requests sent as notifications, the main
// window is shown first, so that it is already up when the request is posted.
void QuickPanelController::openAction(QuickPanelSearch::ActionID action) {
    using QuickPanelSearch::ActionID;
    hide();
    switch (action) {
    case ActionID::newPrompt:
        m_services.windows.showMainWindow();
        AppNotifications::post(AppNotification::quickPanelRequestNewPrompt);
        break;
    case ActionID::newFromAI:
        m_services.windows.showMainWindow();
        AppNotifications::post(AppNotification::quickPanelRequestNewFromAI);
        break;
    case ActionID::openPlayground:
        m_services.windows.showMainWindow();
        AppNotifications::post(AppNotification::openPlaygroundPane);
        break;
    case ActionID::openSettings:
        m_services.windows.openSettings();
        break;
    case ActionID::openLibrary:
        m_services.windows.showMainWindow();
        break;
    }
}

void QuickPanelController::openInMain(qint64 promptId) {
    hide();
    m_services.windows.openPromptDetail(promptId);
}

// Builds the panel at the first call and returns the same one afterwards, so the connections below
// are made once.
QuickPanelWindow* QuickPanelController::makePanel() {
    if (m_panel)
        return m_panel;
    auto* view = new QuickPanelView(*m_model, *m_library, m_services.copier, m_services.defaults);
    m_panel = new QuickPanelWindow(view, m_services.desktop.hasCompositor());
    // Queued: the window system is still delivering the focus change when this fires.
    connect(m_panel, &QuickPanelWindow::lostKeyStatus, this, &QuickPanelController::hide,
            Qt::QueuedConnection);
    connect(view, &QuickPanelView::heightChanged, this, &QuickPanelController::resizeKeepingTop);
    return m_panel;
}

// Does ahead of time what the first show() would otherwise have to wait for: the native window,
// the styling and the view's own preparation. A visible panel is left alone.
void QuickPanelController::prepare() {
    QuickPanelWindow* panel = makePanel();
    if (panel->isVisible())
        return;
    // Creates the native window; before that, windowHandle() can be null.
    panel->winId();
    m_services.desktop.keepOffTaskbarAndPager(panel->windowHandle());
    panel->ensurePolished();
    m_model->sections();
    panel->view()->prepareWhileHidden();
}

// Resizing leaves the top left corner in place, so the panel grows and shrinks at its lower edge.
void QuickPanelController::resizeKeepingTop(int height) {
    if (m_panel && m_panel->height() != height)
        m_panel->resize(m_panel->width(), height);
}

// Centres the panel across the area and puts its top 22% of the way down. A width of 600 in an
// area of 1920 by 1000 at (0, 0) gives x = 660 and y = 220. The area's own origin is added, which
// places the panel correctly on a second screen.
QRect QuickPanelController::panelFrame(const QSize& size, const QRect& availableGeometry) {
    const int x = availableGeometry.x() + (availableGeometry.width() - size.width()) / 2;
    const int y = availableGeometry.y() + int(availableGeometry.height() * 0.22);
    return {QPoint(x, y), size};
}

std::optional<QRect> QuickPanelController::screenArea(const QList<ScreenArea>& screens,
                                                      std::optional<qsizetype> primary, const QPoint& mouse) {
    // The mouse is tested against the full frame but the available area is returned, so a mouse
    // resting on a taskbar still selects that screen.
    for (const ScreenArea& screen : screens) {
        if (screen.frame.contains(mouse))
            return screen.available;
    }
    // Between screens the mouse may match no frame. The primary screen is next, if its index is in
    // range, then the first in the list.
    if (primary && *primary >= 0 && *primary < screens.size())
        return screens[*primary].available;
    if (!screens.isEmpty())
        return screens.first().available;
    return std::nullopt;
}

std::optional<QRect> QuickPanelController::screenAreaUnderMouse() {
    QList<ScreenArea> areas;
    std::optional<qsizetype> primary;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        // The size before the append is the index this screen is about to get.
        if (screen == QGuiApplication::primaryScreen())
            primary = areas.size();
        areas.append({screen->geometry(), screen->availableGeometry()});
    }
    return screenArea(areas, primary, QCursor::pos());
}

QuickPanelWindow* QuickPanelController::panel() const {
    return m_panel;
}

void QuickPanelController::setVisible(bool visible) {
    if (visible == m_isVisible)
        return;
    // Set before the signal, so that a listener calling toggle() acts on the new state.
    m_isVisible = visible;
    emit isVisibleChanged(visible);
}

} // namespace cadrel::app
