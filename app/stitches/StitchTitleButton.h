#pragma once

#include <QPushButton>

namespace cadrel::app {

// The stitch's title as the button that starts renaming it. It may get narrower than the title: it
// then draws the title shortened with "…" and gives the whole title in its tooltip, instead of
// widening the detail past its column. text() and the size hint stay the whole title's.
class StitchTitleButton : public QPushButton {
    Q_OBJECT

public:
    explicit StitchTitleButton(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The room the frame and padding leave for the title at the button's width.
    int textRoom() const;
    void followFit();

    QString m_title;
};

} // namespace cadrel::app
