#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace cadrel::app {

// The welcome's hot-key hint: a centred paragraph in the secondary text colour with the Quick
// Panel's key drawn inline as a keycap. It wraps like text (the keycap stays whole on one line)
// and asks its layout for the height each width needs.
class WelcomeHint : public QWidget {
    Q_OBJECT

public:
    WelcomeHint(QString before, QString key, QString after, QWidget* parent = nullptr);

    // The paragraph as read, the key's text in its place.
    QString text() const { return m_before + m_key + m_after; }
    const QString& key() const { return m_key; }
    void setKey(const QString& key);
    // Where the keycap is drawn at the present width.
    QRectF keycapRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Piece {
        QString text; // empty for the keycap
        QRectF frame;
    };
    // The pieces placed for `width`, each line centred; the height they need.
    QList<Piece> place(qreal width, qreal* height = nullptr) const;
    QFont textFont() const;
    QFont keycapFont() const;
    QSizeF keycapSize() const;

    QString m_before;
    QString m_key;
    QString m_after;
};

} // namespace cadrel::app
