#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPropertyAnimation;
class QToolButton;

namespace cadrel::app {

class ToastController;

// Lays the toast of a ToastController over the bottom centre of its parent widget, sliding in from
// the bottom edge while fading in, and out the same way. A timed toast lets clicks through to the
// window; a report that stays until dismissed takes them and shows a close button. Either rests
// clear of the window's controls (ToastPlacement), and moves when they do.
class ToastOverlay : public QWidget {
    Q_OBJECT
public:
    ToastOverlay(ToastController* controller, QWidget* parent);

    QString text() const;
    bool isShowing() const { return m_showing; }
    // Shown beside a report that stays until the user dismisses it.
    QToolButton* dismissButton() const { return m_dismiss; }
    // Shown beside a report whose failures have technical details: opens them.
    QToolButton* detailsButton() const { return m_details; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void update(const std::optional<QString>& message);
    void showDetails();
    void place();
    // Places the toast again once the events of this turn are handled (coalesced).
    void placeSoon();
    QRect restingGeometry() const;
    // The controls of the parent's window that lie in the parent, in the parent's coordinates.
    QList<QRect> controlsToKeepClear() const;
    void followLayout(bool follow);

    QPointer<ToastController> m_controller;
    QLabel* m_label;
    QToolButton* m_dismiss;
    QToolButton* m_details;
    QPropertyAnimation* m_slide;
    QPropertyAnimation* m_fade;
    bool m_showing = false;
    bool m_following = false;
    bool m_placeQueued = false;
};

} // namespace cadrel::app
