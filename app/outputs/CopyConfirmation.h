#pragma once

#include <QObject>

namespace cadrel::app {

// The "Copied" state of a copy control: on at once, off 1.5 s after each activation. Every
// activation starts its own wait and none cancels an earlier one, so the state ends 1.5 s after
// the first of several quick activations.
class CopyConfirmation : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 1500;

    explicit CopyConfirmation(QObject* parent = nullptr);

    bool isCopied() const { return m_copied; }
    void trigger();

signals:
    void copiedChanged(bool copied);

private:
    void set(bool copied);

    bool m_copied = false;
};

} // namespace cadrel::app
