#pragma once

#include <QWidget>

namespace cadrel::app {

// The application's logo mark, drawn whole in its own colours and centred in a square of the
// caller's size (letter-boxed when the artwork is not square).
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(qreal size, QWidget* parent = nullptr);

    // The artwork's own proportions (width / height).
    static qreal aspectRatio();
    // Where the artwork lands inside a square of `size`.
    static QRectF artworkRect(qreal size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
};

} // namespace cadrel::app
