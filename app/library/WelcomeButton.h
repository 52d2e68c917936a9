#pragma once

#include <QPushButton>

namespace cadrel::app {

// The welcome's actions, drawn as the welcome draws them: a symbol before the title on a rounded
// ground. `accent` is the white-on-blue primary action, `outlined` the secondary one on the surface
// with a hairline outline, `tile` a quick link that shares its row with the others.
class WelcomeButton : public QPushButton {
    Q_OBJECT

public:
    enum class Look { accent, outlined, tile };

    WelcomeButton(Look look, const QString& symbol, const QString& title, QWidget* parent = nullptr);

    Look look() const { return m_look; }
    const QString& symbol() const { return m_symbol; }
    // The colours it draws its ground and its symbol in now.
    QColor groundColor() const;
    QColor symbolColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QColor titleColor() const;
    int symbolSize() const;
    QMargins padding() const;
    qreal cornerRadius() const;

    Look m_look;
    QString m_symbol;
};

} // namespace cadrel::app
