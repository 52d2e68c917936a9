#pragma once

#include <QWidget>

namespace cadrel::app {

// The brand-gradient tile with a chain-link mark; active tiles are plain indigo.
class StitchIconTile : public QWidget {
    Q_OBJECT

public:
    StitchIconTile(int size, int radius, QWidget* parent = nullptr);
    void setActive(bool active);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    bool m_active = false;
};

} // namespace cadrel::app
