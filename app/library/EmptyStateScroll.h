#pragma once

#include <QScrollArea>

namespace cadrel::app {

// The scroll area an empty list's state stands in. Its bar shows only when the state does not fit
// the column's whole width and height: a bar narrows the column, which can stand the welcome's
// actions one above the other and so make it taller, keeping the bar shown although without it
// the state would fit.
class EmptyStateScroll : public QScrollArea {
    Q_OBJECT

public:
    explicit EmptyStateScroll(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseBar();
};

} // namespace cadrel::app
