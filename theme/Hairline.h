#pragma once

#include <QWidget>

namespace cadrel::theme {

// A one-pixel divider in the hairline colour of the appearance it is painted in. A plain QFrame
// line takes the text colour instead, which reads as a hard black (or white) rule.
class Hairline : public QWidget {
    Q_OBJECT

public:
    explicit Hairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace cadrel::theme
