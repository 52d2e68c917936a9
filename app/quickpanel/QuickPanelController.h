#pragma once

#include "app/platform/DesktopWindows.h"
#include "app/quickpanel/QuickPanelSearch.h"
#include "app/quickpanel/QuickPanelServices.h"

#include <QObject>
#include <QPointer>
#include <QRect>

namespace cadrel::app {

class QuickPanelLibrary;
class QuickPanelModel;
class QuickPanelWindow;

// Owns the Quick Panel for the life of the process: shows it on the screen under the mouse, hides
// it, hands the focus back to the window that had it, and runs what the panel asks for.
class QuickPanelController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
public:
    static constexpr QSize panelSize{720, 440};
    static constexpr int focusDelayMs = 20;
    // How long a paste after a copy waits for the previous window to have the focus again.
    static constexpr int pasteWaitMs = 1000;
    static constexpr int pastePollMs = 20;

    struct ScreenArea {
        QRect frame;
        QRect available;
    };

    explicit QuickPanelController(QuickPanelServices services, QObject* parent = nullptr);
    ~QuickPanelController() override;

    bool isVisible() const { return m_isVisible; }

    // False (and nothing shown) when the desktop reports no screen.
    bool show();
    void hide();
    void toggle();
    // Hides, then gives the focus back to the window that had it before, unless it was our own.
    void restoreFocus();
    // After a copy: hands the focus back, then does what "After copy" says: nothing more, pastes
    // into the window the panel was called over, or minimises the application's windows.
    void finishCopy();
    void openAction(QuickPanelSearch::ActionID action);
    void openInMain(qint64 promptId);

    QuickPanelWindow* makePanel();
    // Builds the panel (its native window included) and ranks the library ahead of the first hot
    // key, so a press only has to show it.
    void prepare();
    QuickPanelWindow* panel() const;
    QuickPanelModel& model() const { return *m_model; }
    std::optional<DesktopWindows::WindowId> previousWindow() const { return m_previousWindow; }

    // Centred horizontally, its top edge 22 % of the available height below the top.
    static QRect panelFrame(const QSize& size, const QRect& availableGeometry);
    // The screen whose frame holds the mouse, else the primary one, else the first; its available
    // area. Nothing when there is no screen.
    static std::optional<QRect> screenArea(const QList<ScreenArea>& screens, std::optional<qsizetype> primary,
                                           const QPoint& mouse);
    static std::optional<QRect> screenAreaUnderMouse();

signals:
    void isVisibleChanged(bool visible);
    void didShow();

private:
    void setVisible(bool visible);
    void resizeKeepingTop(int height);
    void pasteWhenActive(DesktopWindows::WindowId target, int triesLeft);

    QuickPanelServices m_services;
    QuickPanelLibrary* m_library;
    QuickPanelModel* m_model;
    QPointer<QuickPanelWindow> m_panel;
    std::optional<DesktopWindows::WindowId> m_previousWindow;
    bool m_isVisible = false;
};

} // namespace cadrel::app
