#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace cadrel::app {

class MenuBarRootModel;

// The tray icon's window: header with status, quick actions, recent prompts, appearance picker and
// the footer rows. Rebuilt from the model whenever what it shows changes.
class MenuBarRootView : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarRootView(MenuBarRootModel* model, QWidget* parent = nullptr);

    QLabel* statusLabel() const { return m_status; }
    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // A hidden window only notes that it is stale: a pull can change the library thousands of times.
    void refresh();
    void rebuild();
    // Closes the window, as a menu closes once something is chosen in it, then does `action`.
    void choose(const std::function<void()>& action);
    void addDivider();
    void addSectionTitle(const QString& title);
    // Quick actions (the first highlighted), recent prompts, and the footer's rows.
    enum class RowKind { highlightedAction, action, recent, footer };
    QWidget* addRow(RowKind kind, const QString& icon, const QString& title, const QString& hint,
                    bool destructive, std::function<void()> action);

    MenuBarRootModel* m_model;
    QVBoxLayout* m_layout;
    QLabel* m_status = nullptr;
    bool m_stale = true;
};

} // namespace cadrel::app
