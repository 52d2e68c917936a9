#pragma once

#include <QIconEngine>
#include <QPointer>
#include <QWidget>

namespace cadrel::theme {

// A text field's clear button (a filled circle with a cross cut out), drawn in the field's current
// placeholder colour at every paint. A field asks its style for the icon once, when it is made, so
// a stock icon chosen in light appearance stayed dark on the field once the window went dark.
class ClearButtonIconEngine : public QIconEngine {
public:
    explicit ClearButtonIconEngine(const QWidget* field);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    QPointer<const QWidget> m_field;
};

} // namespace cadrel::theme
