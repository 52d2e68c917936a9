#pragma once

#include <QWidget>

class QBoxLayout;

namespace cadrel::theme {

// Two parts of a row, the first at the left and the second at the right. Narrower than the two
// side by side, it stands them as two rows (the second under the first, still at the right), so a
// narrow column keeps every control in view. It asks for the one row's width and needs only the
// wider part's: the width it is given decides between one row and two.
class TwoPartRow : public QWidget {
    Q_OBJECT

public:
    TwoPartRow(QWidget* first, QWidget* second, int spacing, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool isStacked() const;

protected:
    bool event(QEvent* event) override;

private:
    int oneRowWidth() const;
    void arrange();

    QBoxLayout* m_rows;
    QWidget* m_first;
    QWidget* m_second;
};

} // namespace cadrel::theme
