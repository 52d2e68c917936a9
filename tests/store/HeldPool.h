#pragma once

#include "tests/support/WaitUntil.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace cadrel::test {

// Keeps every thread of the shared pool busy until released, so no task of it can run meanwhile.
class HeldPool {
public:
    explicit HeldPool(int waitMs = 120000) {
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            QThreadPool::globalInstance()->start([this] {
                ++m_holding;
                std::unique_lock lock(m_mutex);
                m_released.wait(lock, [this] { return m_free; });
            });
        }
        m_held = waitUntil([&] { return m_holding.load() == threads; }, waitMs);
    }
    ~HeldPool() {
        release();
        // The tasks use this object until they return.
        QThreadPool::globalInstance()->waitForDone();
    }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    bool held() const { return m_held; }
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_released.notify_all();
    }

private:
    std::atomic<int> m_holding = 0;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
    bool m_held = false;
};

} // namespace cadrel::test
