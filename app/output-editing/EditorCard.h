#pragma once

#include <QWidget>

namespace cadrel::app {

// The sample output editor's card: the surface colour with an indigo outline, marking edit mode.
class EditorCard : public QWidget {
    Q_OBJECT
public:
    explicit EditorCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace cadrel::app
