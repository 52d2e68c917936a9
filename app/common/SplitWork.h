#pragma once

#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <future>
#include <vector>

namespace cadrel::app::SplitWork {

// Runs `work(from, to)` over [0, count) in up to `maxParts` ranges of equal size (no more than the
// processor's cores): the first on this thread, the others on threads of their own. Returns once
// every range is done; `work` must be safe to run on several ranges at once.
template <typename Work> void run(qsizetype count, qsizetype maxParts, const Work& work) {
    const qsizetype parts =
        std::max<qsizetype>(std::min<qsizetype>(QThread::idealThreadCount(), maxParts), 1);
    const qsizetype step = std::max<qsizetype>((count + parts - 1) / parts, 1);
    std::vector<std::future<void>> running;
    for (qsizetype from = step; from < count; from += step)
        running.push_back(std::async(
            std::launch::async, [&work, from, step, count] { work(from, std::min(from + step, count)); }));
    work(0, std::min(step, count));
    for (std::future<void>& part : running)
        part.get();
}

} // namespace cadrel::app::SplitWork
