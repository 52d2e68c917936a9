#pragma once

#include "share-extension/ShareItemProvider.h"

#include <QTimer>

#include <chrono>

namespace cadrel::test {

// An item that offers plain text or not, and delivers what it is told after `delay`, or never.
class ScriptedItemProvider : public app::ShareItemProvider {
public:
    struct Script {
        bool offersPlainText = true;
        std::optional<QString> delivers = std::nullopt;
        std::chrono::milliseconds delay{0};
        bool neverDelivers = false;
    };

    explicit ScriptedItemProvider(Script script, QObject* parent = nullptr)
        : ShareItemProvider(parent), m_script(std::move(script)) {}

    bool hasPlainText() const override { return m_script.offersPlainText; }
    void loadPlainText(Completion completion) override {
        ++loads;
        if (m_script.neverDelivers)
            return;
        QTimer::singleShot(
            m_script.delay, this,
            [completion = std::move(completion), text = m_script.delivers] { completion(text); });
    }

    int loads = 0;

private:
    Script m_script;
};

} // namespace cadrel::test
