#pragma once

#include <QIcon>
#include <QWidget>

namespace cadrel::theme {

// The application's logo mark ("LogoMark", theme/LogoMark.svg), drawn whole in its own colours and
// centred in a square of the caller's size (letter-boxed when the artwork is not square). The same
// artwork is the installed application icon, so every place shows one mark.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(qreal size, QWidget* parent = nullptr);

    // The artwork's own proportions (width / height).
    static qreal aspectRatio();
    // Where the artwork lands inside a square of `size`.
    static QRectF artworkRect(qreal size);
    // The artwork drawn into a transparent square of `size` pixels.
    static QPixmap pixmap(int size);
    // The window and tray icon: the artwork at the usual icon sizes.
    static QIcon icon();

    // Clips the square to a rounded rectangle of that corner radius (0, the default: no clip).
    void setCornerRadius(qreal radius);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
    qreal m_cornerRadius = 0;
};

} // namespace cadrel::theme
