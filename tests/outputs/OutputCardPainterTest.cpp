// Cards and their shadows are copied from a kept image after their first paint: the copy must be
// the picture itself, wherever the card stands and however often it is painted.
#include "app/outputs/OutputCardPainter.h"
#include "theme/MacDesignTokens.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

namespace OutputCardPainter = cadrel::app::OutputCardPainter;

namespace {

QImage canvas() {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A host with one child card that asks for a shadow.
struct Host {
    QWidget widget;
    QWidget* card = new QWidget(&widget);
    explicit Host(const QRect& geometry) {
        widget.resize(400, 300);
        card->setGeometry(geometry);
        card->setProperty("shadowOpacity", 0.1);
        card->setProperty("shadowBlur", 4);
        card->show();
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
    }
};

QImage painted(const QWidget& widget, const QRect& card) {
    QImage image = canvas();
    QPainter painter(&image);
    OutputCardPainter::paintChildShadows(painter, &widget, 10);
    OutputCardPainter::paintCard(painter, &widget, QRectF(card), 10, QColor(250, 250, 250));
    return image;
}

} // namespace

TEST(OutputCardPainterTest, AKeptCardIsThePictureWhereverItStands) {
    QPixmapCache::clear();
    const QRect first(20, 30, 160, 120);
    const QRect moved(203, 151, 160, 120);
    Host at(first);
    const QImage fresh = painted(at.widget, first);
    const QImage again = painted(at.widget, first);
    EXPECT_EQ(fresh, again) << "a card copied from the kept image differs from its first paint";

    Host elsewhere(moved);
    const QImage shifted = painted(elsewhere.widget, moved);
    // The card and its shadow, from the shadow's reach around it.
    const QRect around = first.adjusted(-4, -4, 4, 5);
    EXPECT_EQ(shifted.copy(around.translated(moved.topLeft() - first.topLeft())), fresh.copy(around));

    // What was painted is a card: its fill inside, the rounded corner left clear of the fill, a
    // shadow just below it and nothing far away.
    const QPoint center = first.center();
    for (const QPoint inside : {QPoint(first.left() + 2, center.y()), QPoint(first.right() - 2, center.y()),
                                QPoint(center.x(), first.top() + 2), QPoint(center.x(), first.bottom() - 2)})
        EXPECT_EQ(fresh.pixelColor(inside), QColor(250, 250, 250)) << inside.x() << "," << inside.y();
    EXPECT_LT(fresh.pixelColor(first.topLeft()).alpha(), 255);
    EXPECT_GT(fresh.pixelColor(first.center().x(), first.bottom() + 2).alpha(), 0);
    EXPECT_EQ(fresh.pixelColor(first.right() + 30, first.center().y()).alpha(), 0);

    // A card on fractions of a pixel is painted where it is, not from a kept image.
    QImage fraction = canvas();
    {
        QPainter painter(&fraction);
        OutputCardPainter::paintCard(painter, &at.widget, QRectF(first).translated(0.5, 0), 10,
                                     QColor(250, 250, 250));
    }
    EXPECT_EQ(fraction.pixelColor(first.center()), QColor(250, 250, 250));
    EXPECT_NE(fraction.copy(first), fresh.copy(first));
}

// A card too tall to keep whole is copied from kept images of its ends and of a band of its middle,
// and a tall shape is filled a band of rows at a time: either way the picture is the shape painted
// whole in one go, also under the clip a scroll bar leaves (the card minus a strip at its side).
TEST(OutputCardPainterTest, ATallCardAndABandedShapeAreThePicturePaintedWhole) {
    QPixmapCache::clear();
    const QColor surface(250, 250, 250);
    QWidget widget;
    const QColor line = cadrel::theme::MacDesignTokens::hairline().resolve(&widget);
    const QRect card(3, 5, 901, 653);
    for (const int height : {card.height(), 292, 200}) {
        // Painted in a widget, a card is clipped to it.
        const QRect box(card.topLeft(), QSize(card.width(), height));
        const QRegion clip = QRegion(box) - QRegion(box.right() - 12, box.top() + 1, 12, box.height() - 2);
        QImage whole(910, 665, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        QImage copied = whole;
        QImage banded = whole;
        const auto shape = [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(line, 0.5));
            painter.setBrush(surface);
            painter.drawRoundedRect(QRectF(box).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
        };
        {
            QPainter painter(&whole);
            painter.setClipRegion(clip);
            shape(painter);
        }
        // Painted twice: the parts are kept at the first paint and copied at the second.
        for (int paint = 0; paint < 2; ++paint) {
            copied.fill(Qt::transparent);
            QPainter painter(&copied);
            painter.setClipRegion(clip);
            OutputCardPainter::paintCard(painter, &widget, QRectF(box), 8, surface);
        }
        {
            QPainter painter(&banded);
            painter.setClipRegion(clip);
            OutputCardPainter::paintInBands(painter, box, [&] {
                painter.save();
                shape(painter);
                painter.restore();
            });
        }
        EXPECT_EQ(copied, whole) << "a card of " << height << " rows";
        EXPECT_EQ(banded, whole) << "a shape of " << height << " rows";
        EXPECT_EQ(whole.pixelColor(box.center()), surface);
    }
}
