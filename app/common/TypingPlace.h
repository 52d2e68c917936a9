#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace cadrel::app {

// Where the keyboard last was inside an area the user types in (a prompt form), so that a question
// answered "Keep Editing" gives it back there: by the time the question is asked, what set it going
// (a click on another prompt in the list, the form's Cancel button) has often taken the focus.
// Buttons are passed over: they are pressed, not typed in.
class TypingPlace : public QObject {
    Q_OBJECT

public:
    // Follows the focus inside `area` for as long as the area lives.
    explicit TypingPlace(QWidget* area);

    // Gives the focus back to the widget in the area that last had it, its window made the active
    // one, unless the widget is gone, hidden or disabled meanwhile.
    void giveBack() const;

private:
    QWidget* m_area;
    QPointer<QWidget> m_last;
};

} // namespace cadrel::app
