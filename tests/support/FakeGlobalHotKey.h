#pragma once

#include "app/platform/GlobalHotKey.h"

namespace cadrel::test {

// The global hot key for tests: press() plays the registered chord.
class FakeGlobalHotKey : public app::GlobalHotKey {
    Q_OBJECT
public:
    explicit FakeGlobalHotKey(QObject* parent = nullptr) : app::GlobalHotKey(parent) {}

    bool isAvailable() const override { return m_available; }
    bool setShortcut(const QKeySequence& sequence) override;
    void clearShortcut() override { setCurrentShortcut({}); }

    void setAvailable(bool available) { m_available = available; }
    // Emits activated() when a chord is registered, as a press of it would.
    void press();

private:
    bool m_available = true;
};

} // namespace cadrel::test
