#pragma once

#include <QWidget>

namespace cadrel::app {

// The toolbar's capsule naming what the library window lists: a symbol and a title.
class ToolbarScopeTitle : public QWidget {
    Q_OBJECT
public:
    ToolbarScopeTitle(const QString& icon, const QString& title, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    QString title() const { return m_title; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    QString m_icon;
    QString m_title;
};

} // namespace cadrel::app
