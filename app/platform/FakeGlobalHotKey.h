#pragma once

#include "app/platform/GlobalHotKey.h"

namespace cadrel::app {

// Stand-in for tests and for platforms without global keys: press() plays the chord.
class FakeGlobalHotKey : public GlobalHotKey {
    Q_OBJECT
public:
    explicit FakeGlobalHotKey(QObject* parent = nullptr) : GlobalHotKey(parent) {}

    bool isAvailable() const override { return m_available; }
    bool setShortcut(const QKeySequence& sequence) override;
    void clearShortcut() override { setCurrentShortcut({}); }

    void setAvailable(bool available) { m_available = available; }
    // Emits activated() when a chord is registered, as a press of it would.
    void press();

private:
    bool m_available = true;
};

} // namespace cadrel::app
