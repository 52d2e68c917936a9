#pragma once

#include <QtGlobal>

#include <functional>

namespace cadrel::app::SplitWork {

// Runs `work(from, to)` over [0, count) in slices of `sliceSize` rows (the last may be shorter), on
// this thread and on up to `maxThreads - 1` helper threads (no more than the processor's cores).
// Slices are taken in turn, so a helper that starts late or is slowed by other programs leaves its
// share to the others rather than holding up the result. Returns once every slice is done; `work`
// must be safe to run on several slices at once. The helpers are kept between calls, so a short
// piece of work pays no thread start.
void run(qsizetype count, qsizetype maxThreads, qsizetype sliceSize,
         const std::function<void(qsizetype from, qsizetype to)>& work);

} // namespace cadrel::app::SplitWork
