// Work split over threads: every row is done exactly once and the call returns only after the
// last one, whatever the sizes, however late a helper starts, and from several callers at once.
#include "app/common/SplitWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace cadrel::test {
namespace {

// Runs one split and checks each row was done once by the time it returns.
void expectEveryRowOnce(qsizetype count, qsizetype threads, qsizetype slice) {
    std::vector<std::atomic<int>> done(size_t(std::max<qsizetype>(count, 0)));
    app::SplitWork::run(count, threads, slice, [&](qsizetype from, qsizetype to) {
        ASSERT_LE(0, from);
        ASSERT_LT(from, to);
        ASSERT_LE(to, count);
        for (qsizetype i = from; i < to; ++i)
            done[size_t(i)].fetch_add(1);
    });
    for (qsizetype i = 0; i < count; ++i)
        ASSERT_EQ(done[size_t(i)].load(), 1) << "row " << i << " of " << count << ", slices of " << slice;
}

TEST(SplitWork, DoesEveryRowOnceBeforeReturning) {
    struct Case {
        qsizetype count, threads, slice;
    };
    for (const Case& c :
         {Case{0, 8, 512}, Case{1, 8, 512}, Case{511, 8, 512}, Case{513, 8, 512}, Case{50'000, 8, 512},
          Case{10'000, 1, 512}, Case{10'000, 4, 2'500}, Case{1'000, 8, 1}, Case{7, 8, 0}})
        expectEveryRowOnce(c.count, c.threads, c.slice);
    // Back to back, so helpers of one call are still arriving when the next begins.
    for (int round = 0; round < 300; ++round)
        expectEveryRowOnce(4'096 + round, 8, 64);
}

TEST(SplitWork, CallersOnSeveralThreadsAtOnce) {
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([] {
            for (int round = 0; round < 50; ++round)
                expectEveryRowOnce(20'000, 8, 256);
        });
    for (std::thread& caller : callers)
        caller.join();
}

} // namespace
} // namespace cadrel::test
