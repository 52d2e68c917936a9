#pragma once

#include <QWidget>

namespace cadrel::theme {
class HUDBackground;
}

namespace cadrel::app {

class QuickPanelView;

// The floating panel the global hot key toggles: a frameless tool window above the others, kept
// off taskbars and pagers, whose content is the Quick Panel's card on a translucent backdrop.
class QuickPanelWindow : public QWidget {
    Q_OBJECT
public:
    // Takes the view; `translucent` where a compositor blends the window with what lies behind.
    QuickPanelWindow(QuickPanelView* view, bool translucent, QWidget* parent = nullptr);

    QuickPanelView* view() const { return m_view; }
    theme::HUDBackground* background() const { return m_background; }

signals:
    // Keyboard focus left the panel (another window or application became active).
    void lostKeyStatus();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QuickPanelView* m_view;
    theme::HUDBackground* m_background;
};

} // namespace cadrel::app
