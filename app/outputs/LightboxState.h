#pragma once

#include <QString>

#include <optional>

namespace cadrel::app {

// Which image of a list the lightbox shows, if any. Stepping stops at both ends (no wrap).
class LightboxState {
public:
    explicit LightboxState(int count = 0) : m_count(count) {}

    void setCount(int count) { m_count = count; }
    int count() const { return m_count; }
    std::optional<int> index() const { return m_index; }
    bool isOpen() const { return m_index && *m_index >= 0 && *m_index < m_count; }

    void open(int index) { m_index = index; }
    void close() { m_index.reset(); }
    void previous();
    void next();
    bool canGoPrevious() const { return isOpen() && *m_index > 0; }
    bool canGoNext() const { return isOpen() && *m_index < m_count - 1; }
    // "2 / 5"; empty with fewer than two images.
    QString counterText() const;

private:
    int m_count;
    std::optional<int> m_index;
};

} // namespace cadrel::app
