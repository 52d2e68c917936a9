#pragma once

#include <QPixmap>
#include <QWidget>

namespace cadrel::theme {

// A translucent rounded backdrop for frameless floating windows (the Quick Panel's card). It paints
// a dark tinted fill with the given opacity where a compositor blends the window with what lies
// behind it, and the same colour opaque where none runs (an unblended window would show black).
class HUDBackground : public QWidget {
    Q_OBJECT
public:
    enum class Material { hudWindow, popover, sidebar };
    enum class BlendingMode { behindWindow, withinWindow };
    enum class State { followsWindowActiveState, active, inactive };

    HUDBackground(Material material, BlendingMode blendingMode, State state, QWidget* parent = nullptr);

    Material material() const { return m_material; }
    BlendingMode blendingMode() const { return m_blendingMode; }
    State state() const { return m_state; }
    void setMaterial(Material material);
    void setBlendingMode(BlendingMode mode);
    void setState(State state);

    // Whether the window is blended by a compositor; set by whoever knows the desktop.
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);

    void setCornerRadius(qreal radius);

    // The colour painted for the current settings.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Material m_material;
    BlendingMode m_blendingMode;
    State m_state;
    bool m_translucent = false;
    qreal m_cornerRadius = 14;
    // The rounded fill, drawn once per size and colour: a window repainted under every keystroke
    // then only copies the part it needs.
    QPixmap m_shape;
    QColor m_shapeColor;
    qreal m_shapeRadius = -1;
};

} // namespace cadrel::theme
