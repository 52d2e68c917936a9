#include "app/library/TagPillLayout.h"

#include <QFont>
#include <QGuiApplication>

#include <gtest/gtest.h>

using cadrel::app::TagPillLayout;

namespace {

QStringList texts(const QList<TagPillLayout::Pill>& pills) {
    QStringList t;
    for (const TagPillLayout::Pill& pill : pills)
        t << pill.text;
    return t;
}

} // namespace

TEST(TagPillLayout, PillsFitTheirTextAndElideOnlyWithoutRoom) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(10);
    font.setWeight(QFont::Medium);
    const QFontMetricsF fm(font);
    const QStringList tags{"code", "review", "learning", "unused"};

    // Room to spare: every pill whole, each at least as wide as its fractional text.
    const auto roomy = TagPillLayout::layout(fm, tags, 10, 1000, 0, 16);
    EXPECT_EQ(texts(roomy), (QStringList{"#code", "#review", "#learning"}));
    for (const auto& pill : roomy)
        EXPECT_GE(pill.rect.width() - 2 * TagPillLayout::padding, fm.horizontalAdvance(pill.text))
            << pill.text.toStdString();
    EXPECT_EQ(roomy[1].rect.left(), roomy[0].rect.right() + TagPillLayout::gap);

    // Exactly the room the first two need: both whole, the third left out.
    const qreal twoWide = roomy[1].rect.right();
    EXPECT_EQ(texts(TagPillLayout::layout(fm, tags, 10, twoWide, 0, 16)), (QStringList{"#code", "#review"}));

    // A row short of room for the second: it alone is elided.
    const auto tight = TagPillLayout::layout(fm, tags, 10, roomy[1].rect.right() - 12, 0, 16);
    ASSERT_EQ(tight.size(), 2);
    EXPECT_EQ(tight[0].text, "#code");
    EXPECT_TRUE(tight[1].text.endsWith(QStringLiteral("…"))) << tight[1].text.toStdString();

    EXPECT_TRUE(TagPillLayout::layout(fm, tags, 10, 14, 0, 16).isEmpty());
}
