#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace cadrel::app {

// A key that a view of the library window other than the prompts (a stitch, the Playground) binds
// for itself. While the view shows, the key is the view's wherever the focus is in its window: the
// window's menus bind the same keys to the library's selected prompt, which the view hides, and a
// key bound twice would run neither (or, with the focus outside the view, the hidden prompt's).
// Keys the view does not bind keep reaching the menus. A dialog, menu or popup over the window keeps
// its own keys.
class ViewShortcut : public QObject {
    Q_OBJECT

public:
    ViewShortcut(const QList<QKeySequence>& keys, QWidget* view);
    ~ViewShortcut() override;

signals:
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool claims(QObject* receiver, const QKeyEvent& key) const;

    QPointer<QWidget> m_view;
    QList<QKeySequence> m_keys;
};

} // namespace cadrel::app
