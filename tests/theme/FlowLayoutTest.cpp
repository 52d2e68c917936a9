/*
 * Tests two wrapping layouts, first through their static measure() functions with plain numbers,
 * then as real layouts placing child widgets. FlowLayout measures sizes fixed beforehand, while
 * InlineFlowLayout asks a callback for each child's size at an offered width, so text can wrap. A
 * missing width means no limit: everything stays in one row and the reported width is infinite.
 * The two helper structs stand in for children on the callback side.
 */
#include "theme/FlowLayout.h"
#include "theme/InlineFlowLayout.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using cadrel::theme::FlowLayout;
using cadrel::theme::InlineFlowLayout;

namespace {

QList<QSizeF> widths(std::initializer_list<qreal> ws, qreal height = 20) {
    QList<QSizeF> sizes;
    for (qreal w : ws)
        sizes.append(QSizeF(w, height));
    return sizes;
}

// A child that wraps like text: `area` square points of content, one line of `lineHeight`.
struct TextLike {
    qreal naturalWidth;
    qreal lineHeight = 20;
    QSizeF at(std::optional<qreal> width) const {
        // Given enough room, the text keeps its natural width and does not stretch to the offer.
        if (!width || *width >= naturalWidth)
            return {naturalWidth, lineHeight};
        // At least 1, so an offer of zero cannot divide by zero. With a natural width of 250 and
        // 100 offered, 2.5 rounds up to 3 lines, 60 high.
        const qreal w = std::max<qreal>(*width, 1);
        return {*width, std::ceil(naturalWidth / w) * lineHeight};
    }
};

// A child of fixed size that reports every width it was offered.
struct Recorder {
    QList<QSizeF> sizes;
    QList<std::optional<qreal>> offered;
    // The returned callback holds a pointer to this Recorder, which therefore has to outlive the
    // measuring.
    InlineFlowLayout::SizeQuery query() {
        return [this](int i, std::optional<qreal> w) {
            // Queries without a width are answered but not recorded, so `offered` lists real
            // offers only.
            if (w)
                offered.append(w);
            return sizes.at(i);
        };
    }
};

} // namespace

TEST(FlowLayoutMeasure, NoItemsTakeNoHeightAndTheProposedWidth) {
    auto sized = FlowLayout::measure({}, 8, 120);
    EXPECT_EQ(sized.size, QSizeF(120, 0));
    auto unspecified = FlowLayout::measure({}, 8, std::nullopt);
    EXPECT_TRUE(std::isinf(unspecified.size.width()));
    EXPECT_EQ(unspecified.size.height(), 0);

    auto inlineEmpty = InlineFlowLayout::measure(0, {}, 0, std::nullopt);
    EXPECT_TRUE(std::isinf(inlineEmpty.size.width()));
    EXPECT_EQ(inlineEmpty.size.height(), 0);
    EXPECT_EQ(InlineFlowLayout::measure(0, {}, 0, 50).size, QSizeF(50, 0));
}

TEST(FlowLayoutMeasure, WrapsWhenTheNextItemWouldPassTheWidth) {
    // W = 100, spacing 8, three items of 40: the third would end at 136.
    auto m = FlowLayout::measure(widths({40, 40, 40}), 8, 100);
    // The second item spans 48 to 88. The new row starts at 20 + 8 = 28, and the size reports the
    // proposed width of 100, not the 88 in use.
    ASSERT_EQ(m.positions.size(), 3);
    EXPECT_EQ(m.positions[0], QPointF(0, 0));
    EXPECT_EQ(m.positions[1], QPointF(48, 0));
    EXPECT_EQ(m.positions[2], QPointF(0, 28));
    EXPECT_EQ(m.size, QSizeF(100, 48));
}

TEST(FlowLayoutMeasure, RowHeightIsTheTallestItemOfTheRow) {
    QList<QSizeF> sizes{{30, 10}, {30, 25}, {30, 12}};
    // Two items end at 64 of 70 and a third would end at 98. The first row is 25 tall, so the next
    // starts at 25 + 4 = 29.
    auto m = FlowLayout::measure(sizes, 4, 70);
    EXPECT_EQ(m.positions[2], QPointF(0, 29));
    EXPECT_EQ(m.size.height(), 29 + 12);
}

TEST(FlowLayoutMeasure, ItemsEndingExactlyAtTheWidthStayInTheRow) {
    auto m = FlowLayout::measure(widths({40, 40, 20}), 0, 100);
    EXPECT_EQ(m.positions[2], QPointF(80, 0));
    auto gaps = FlowLayout::measure(widths({30, 30, 24}), 8, 100); // 30+8+30+8+24 = 100
    EXPECT_EQ(gaps.positions[2], QPointF(76, 0));
    EXPECT_EQ(gaps.size.height(), 20);
    // One more than the exact fit above: the row would end at 101, so the last item wraps.
    auto over = FlowLayout::measure(widths({30, 30, 25}), 8, 100);
    EXPECT_EQ(over.positions[2], QPointF(0, 28));
}

TEST(FlowLayoutMeasure, AnItemWiderThanTheWidthStaysAtTheRowStart) {
    auto alone = FlowLayout::measure(widths({250}), 8, 100);
    EXPECT_EQ(alone.positions[0], QPointF(0, 0));
    // The item sticks out at 250, yet the reported width stays the proposed 100.
    EXPECT_EQ(alone.size, QSizeF(100, 20));

    // After another item it starts its own row, and the next one starts a further row.
    auto between = FlowLayout::measure(widths({10, 250, 10}), 8, 100);
    EXPECT_EQ(between.positions[1], QPointF(0, 28));
    EXPECT_EQ(between.positions[2], QPointF(0, 56));
}

TEST(FlowLayoutMeasure, UnspecifiedWidthKeepsOneRow) {
    auto m = FlowLayout::measure(widths({400, 500, 600}), 8, std::nullopt);
    // 400 + 8 + 500 + 8 = 916.
    EXPECT_EQ(m.positions[2], QPointF(916, 0));
    EXPECT_TRUE(std::isinf(m.size.width()));
    EXPECT_EQ(m.size.height(), 20);

    Recorder r{widths({400, 500, 600}), {}};
    auto in = InlineFlowLayout::measure(3, r.query(), 6, std::nullopt);
    // The third frame starts at 400 + 500 = 900 despite the spacing of 6: the inline layout puts
    // spacing between rows, not between items.
    EXPECT_EQ(in.frames[2], QRectF(900, 0, 600, 20));
    EXPECT_TRUE(r.offered.isEmpty()); // nothing was offered a width
}

TEST(InlineFlowLayoutMeasure, HalfAPointOfToleranceBeforeWrapping) {
    // First child leaves 0.4 in a row of 100; a child of 0.8 still fits and is offered 0.4.
    Recorder fits{{QSizeF(99.6, 20), QSizeF(0.8, 20)}, {}};
    // The row would end at 100.4, within the 100.5 that the tolerance allows.
    auto m = InlineFlowLayout::measure(2, fits.query(), 0, 100);
    EXPECT_EQ(m.frames[1].topLeft(), QPointF(99.6, 0));
    ASSERT_EQ(fits.offered.size(), 2);
    // Compared with a margin because 100 - 99.6 is not exact in floating point.
    EXPECT_NEAR(*fits.offered[1], 0.4, 1e-9);

    // With 0.2 left it moves to a new row and is offered the full width.
    Recorder wraps{{QSizeF(99.8, 20), QSizeF(0.8, 20)}, {}};
    // Here the row would end at 100.6, past the tolerance, so the child goes to 20 + 3 = 23.
    auto w = InlineFlowLayout::measure(2, wraps.query(), 3, 100);
    EXPECT_EQ(w.frames[1].topLeft(), QPointF(0, 23));
    EXPECT_EQ(*wraps.offered[1], 100);
}

TEST(InlineFlowLayoutMeasure, LongTextAfterAShortOneWrapsInsideTheFullWidth) {
    TextLike shortText{30}, longText{250};
    auto query = [&](int i, std::optional<qreal> w) { return (i == 0 ? shortText : longText).at(w); };
    auto m = InlineFlowLayout::measure(2, query, 4, 100);
    EXPECT_EQ(m.frames[0], QRectF(0, 0, 30, 20));
    // New row at 20 + 4, three wrapped lines at the full width.
    EXPECT_EQ(m.frames[1], QRectF(0, 24, 100, 60));
    EXPECT_EQ(m.size, QSizeF(100, 84));
}

TEST(InlineFlowLayoutMeasure, ItemsRunTogetherAndRowsTouchWithoutSpacing) {
    Recorder r{widths({30, 30, 30, 30}), {}};
    auto m = InlineFlowLayout::measure(4, r.query(), 0, 100);
    EXPECT_EQ(m.frames[1].x(), 30); // no gap between items
    EXPECT_EQ(m.frames[2].x(), 60);
    EXPECT_EQ(m.frames[3].topLeft(), QPointF(0, 20));
    EXPECT_EQ(m.size.height(), 40); // the sum of the row heights
}

TEST(InlineFlowLayoutMeasure, AFirstItemWiderThanTheRowIsOfferedTheRowAndStays) {
    TextLike wide{250};
    auto m = InlineFlowLayout::measure(
        1, [&](int, std::optional<qreal> w) { return wide.at(w); }, 0, 100);
    // No empty row is left above it: at an offer of 100 the 250 wide text becomes three lines,
    // starting at the top.
    EXPECT_EQ(m.frames[0], QRectF(0, 0, 100, 60));
}

// The widget layouts: geometry under real widgets with fixed sizes.
namespace {

QWidget* fixedChild(QWidget* parent, int w, int h) {
    auto* child = new QWidget(parent);
    child->setFixedSize(w, h);
    return child;
}

} // namespace

TEST(FlowLayoutWidget, PlacesChildrenAndReportsHeightForWidth) {
    QWidget host;
    auto* layout = new FlowLayout(&host, 8);
    QWidget* a = fixedChild(&host, 40, 20);
    QWidget* b = fixedChild(&host, 40, 30);
    QWidget* c = fixedChild(&host, 40, 20);
    for (QWidget* w : {a, b, c})
        layout->addWidget(w);

    EXPECT_TRUE(layout->hasHeightForWidth());
    // The host is never shown, so none of the children is visible on screen, yet they count. Only
    // a child hidden explicitly is left out.
    EXPECT_EQ(layout->heightForWidth(100), 30 + 8 + 20);
    EXPECT_EQ(layout->heightForWidth(136), 30);
    // The hint is all children in one row: 3 * 40 + 2 * 8 = 136 wide and as tall as the tallest.
    EXPECT_EQ(layout->sizeHint(), QSize(136, 30));

    layout->setGeometry(QRect(5, 7, 100, 58));
    // Positions are offset by the rectangle's corner: b at 5 + 40 + 8 = 53, c at 7 + 30 + 8 = 45.
    EXPECT_EQ(a->geometry(), QRect(5, 7, 40, 20));
    EXPECT_EQ(b->geometry(), QRect(53, 7, 40, 30));
    EXPECT_EQ(c->geometry(), QRect(5, 45, 40, 20));

    // Hidden children take no place.
    b->hide();
    layout->invalidate();
    // Without b the other two end at 88 and share one row; a leftover gap for b would not change
    // that, but its height of 30 would show.
    EXPECT_EQ(layout->heightForWidth(100), 20);
}

TEST(FlowLayoutWidget, EmptyLayoutHasNoHeightAndAWideChildOverflows) {
    QWidget host;
    auto* layout = new FlowLayout(&host, 8);
    EXPECT_EQ(layout->heightForWidth(200), 0);
    EXPECT_EQ(layout->sizeHint(), QSize(0, 0));

    QWidget* wide = fixedChild(&host, 300, 24);
    layout->addWidget(wide);
    layout->setGeometry(QRect(0, 0, 100, 24));
    // The child keeps its fixed width and overflows the rectangle; minimumSize() below reports the
    // 300 it really needs.
    EXPECT_EQ(wide->geometry(), QRect(0, 0, 300, 24));
    EXPECT_EQ(layout->heightForWidth(100), 24);
    EXPECT_EQ(layout->minimumSize().width(), 300);
}

TEST(FlowLayoutWidget, ChangingSpacingReflows) {
    QWidget host;
    auto* layout = new FlowLayout(&host, 0);
    for (int i = 0; i < 3; ++i)
        layout->addWidget(fixedChild(&host, 30, 10));
    EXPECT_EQ(layout->heightForWidth(90), 10);
    // No invalidate() is called here, so the setter itself must drop earlier measurements. The
    // third item would now end at 100 of 90, which gives two rows: 10 + 5 + 10 = 25.
    layout->setFlowSpacing(5);
    EXPECT_EQ(layout->heightForWidth(90), 25);
}

TEST(InlineFlowLayoutWidget, WrappingLabelStartsARowAndWrapsInsideIt) {
    QWidget host;
    auto* layout = new InlineFlowLayout(&host, 0);
    QWidget* chip = fixedChild(&host, 40, 18);
    auto* label = new QLabel(QString("word ").repeated(40).trimmed(), &host);
    label->setWordWrap(true);
    layout->addWidget(chip);
    layout->addWidget(label);

    const int width = 200;
    // Despite its name, this is the height in pixels of the wrapped text, not a number of lines.
    const int lines = label->heightForWidth(width);
    ASSERT_GT(lines, label->fontMetrics().height()); // the text does wrap at this width
    // The text does not fit in the 160 beside the chip, so it starts a new row at the full width,
    // directly below the chip's 18.
    EXPECT_EQ(layout->heightForWidth(width), 18 + lines);

    layout->setGeometry(QRect(0, 0, width, 18 + lines));
    EXPECT_EQ(chip->geometry(), QRect(0, 0, 40, 18));
    EXPECT_EQ(label->geometry(), QRect(0, 18, width, lines));
}
