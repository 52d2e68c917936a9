/*
 * Checks the arithmetic that turns block heights and a fixed spacing into positions and back. The
 * first test takes one small column through loading, measuring, partial replacement and
 * forgetting, each step relying on the state the previous one left. The second compares a long
 * column with a plain running sum.
 */
#include "app/outputs/BlockHeightMap.h"

#include <gtest/gtest.h>

using cadrel::app::BlockHeightMap;

TEST(BlockHeightMapTest, PositionsFollowEveryCorrection) {
    BlockHeightMap map(10);
    map.replace(0, {100, 20, 50, 30});
    EXPECT_EQ(map.total(), 100 + 20 + 50 + 30 + 3 * 10);
    struct Case {
        int y;
        qsizetype index;
    };
    // A block's extent takes the spacing below it; positions outside the column clamp.
    const Case cases[] = {{-5, 0},  {0, 0},   {109, 0}, {110, 1}, {139, 1},
                          {140, 2}, {199, 2}, {200, 3}, {5000, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(map.indexAt(c.y), c.index) << c.y;
    EXPECT_EQ(map.top(2), 140);

    // The result is the change in height, 60 - 20 = 40, and the tops below shift by it: block 2
    // moves from 140 to 180.
    EXPECT_EQ(map.setMeasured(1, 60), 40);
    EXPECT_TRUE(map.isMeasured(1));
    EXPECT_FALSE(map.isMeasured(2));
    EXPECT_EQ(map.top(2), 180);
    EXPECT_EQ(map.top(3), 240);
    EXPECT_EQ(map.bottom(3), 270);
    EXPECT_EQ(map.indexAt(179), 1);
    EXPECT_EQ(map.indexAt(180), 2);

    // A changed text keeps its unchanged leading blocks, measured or not.
    map.replace(2, {0, 0, 7, 8, 9});
    EXPECT_EQ(map.size(), 5);
    EXPECT_TRUE(map.isMeasured(1));
    EXPECT_EQ(map.height(1), 60);
    EXPECT_EQ(map.top(4), 100 + 60 + 7 + 8 + 4 * 10);
    map.forgetMeasurements();
    EXPECT_FALSE(map.isMeasured(1));
    EXPECT_EQ(map.height(1), 60) << "the last measurement stays as the estimate";

    BlockHeightMap empty;
    EXPECT_EQ(empty.indexAt(0), -1);
    EXPECT_EQ(empty.total(), 0);
}

TEST(BlockHeightMapTest, ALongColumnAgreesWithARunningSum) {
    BlockHeightMap map(3);
    QList<int> heights;
    for (int i = 0; i < 5000; ++i)
        heights.append(1 + (i * 7919) % 97);
    map.replace(0, heights);
    // Assigning inside the argument keeps the list in step with the map. Zero heights occur too,
    // at i = 0 for one.
    for (int i = 0; i < 5000; i += 13)
        map.setMeasured(i, heights[i] = (i * 31) % 200);
    int top = 0;
    for (qsizetype i = 0; i < heights.size(); ++i) {
        ASSERT_EQ(map.top(i), top) << i;
        // This is the last pixel of block i's extent: a height of 5 plus spacing 3 covers offsets
        // 0 to 7, and 5 + 2 = 7.
        ASSERT_EQ(map.indexAt(top + heights[i] + 2), i) << i;
        top += heights[i] + 3;
    }
}
