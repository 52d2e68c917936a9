#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace cadrel::app {

class VersionHistoryModel;

// Moves the version selection with the up and down arrow keys anywhere in the window that shows
// the history, unless Ctrl, Alt or Meta is held, a text field has the focus (its caret moves then)
// or a list outside the history has it. Installed on the application while the history is on
// screen.
class VersionKeyFilter : public QObject {
    Q_OBJECT

public:
    VersionKeyFilter(VersionHistoryModel& model, QWidget* view);

    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

    // Whether the key event, delivered to `receiver`, is one the history takes.
    bool takes(const QKeyEvent& event, const QWidget* receiver) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VersionHistoryModel& m_model;
    QPointer<QWidget> m_view;
    bool m_installed = false;
};

} // namespace cadrel::app
