#include "app/common/SplitWork.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace cadrel::app::SplitWork {
namespace {

// Never destroyed: at exit its idle threads simply end with the process, where destroying it
// among the static objects would wait for them after Qt may already be gone.
QThreadPool& helpers() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(QThread::idealThreadCount() - 1, 1));
        // Warm helpers answer the next keystroke at once; idle ones go after a minute.
        made->setExpiryTimeout(60'000);
        return made;
    }();
    return *pool;
}

// What the caller and its helpers share. A helper may start only after every slice is done and
// the caller has returned: it then finds no slice left and never touches `work`, which by then is
// gone; the state itself lives as long as its last holder.
struct Shared {
    const std::function<void(qsizetype, qsizetype)>* work = nullptr;
    qsizetype count = 0;
    qsizetype sliceSize = 1;
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    std::mutex lock;
    std::condition_variable allDone;

    // Takes and runs slices until none is left.
    void takeSlices() {
        while (true) {
            const qsizetype from = next.fetch_add(sliceSize, std::memory_order_relaxed);
            if (from >= count)
                return;
            const qsizetype to = std::min(from + sliceSize, count);
            (*work)(from, to);
            if (done.fetch_add(to - from, std::memory_order_acq_rel) + (to - from) == count) {
                const std::lock_guard<std::mutex> held(lock);
                allDone.notify_all();
            }
        }
    }
};

} // namespace

void run(qsizetype count, qsizetype maxThreads, qsizetype sliceSize,
         const std::function<void(qsizetype from, qsizetype to)>& work) {
    if (count <= 0)
        return;
    sliceSize = std::max<qsizetype>(sliceSize, 1);
    const qsizetype slices = (count + sliceSize - 1) / sliceSize;
    const qsizetype helperCount = std::min({maxThreads, qsizetype(QThread::idealThreadCount()), slices}) - 1;
    if (helperCount <= 0) {
        work(0, count);
        return;
    }
    auto shared = std::make_shared<Shared>();
    shared->work = &work;
    shared->count = count;
    shared->sliceSize = sliceSize;
    for (qsizetype i = 0; i < helperCount; ++i)
        helpers().start([shared] { shared->takeSlices(); });
    shared->takeSlices();
    std::unique_lock<std::mutex> held(shared->lock);
    shared->allDone.wait(held, [&] { return shared->done.load(std::memory_order_acquire) == count; });
}

} // namespace cadrel::app::SplitWork
