#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

namespace cadrel::theme {

// A single line of text on a rounded fill: the common body of badges, chips and pills. Subclasses
// say which colours to use; they are resolved at every paint against the widget's own palette, so
// a light/dark switch repaints with the other variants.
class PillLabel : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        QColor fill;
        QColor text;
        QColor border; // invalid: no border
    };

    explicit PillLabel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QMargins padding() const { return m_padding; }
    void setPadding(const QMargins& padding);
    // A negative radius draws a capsule.
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    virtual Colors colors() const = 0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    QMargins m_padding{8, 4, 8, 4};
    qreal m_cornerRadius = 6;
};

} // namespace cadrel::theme
