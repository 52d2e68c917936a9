#pragma once

#include <QWidget>

class QLineEdit;

namespace cadrel::app {

// The floating panel the global hot key toggles: a frameless tool window that stays on top.
// Until the real Quick Panel view arrives it holds only a search field.
class QuickPanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit QuickPanelWindow(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }

signals:
    // Keyboard focus left the panel (another window or application became active).
    void lostKeyStatus();
    void dismissRequested();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_search;
};

} // namespace cadrel::app
