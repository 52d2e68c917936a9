/*
 * Simulates registering and pressing a chord without the desktop; a refused sequence returns
 * before the registered shortcut is touched.
 */
#include "tests/support/FakeGlobalHotKey.h"

namespace cadrel::test {

bool FakeGlobalHotKey::setShortcut(const QKeySequence& sequence) {
    if (!m_available) {
        setErrorString(tr("Global shortcuts are not available on this desktop."));
        return false;
    }
    if (sequence.isEmpty()) {
        setErrorString(tr("The shortcut is empty."));
        return false;
    }
    setErrorString({});
    // Keeps the first chord: "Ctrl+K, Ctrl+C" registers Ctrl+K.
    setCurrentShortcut(QKeySequence(sequence[0]));
    return true;
}

void FakeGlobalHotKey::press() {
    if (!shortcut().isEmpty())
        emit activated();
}

} // namespace cadrel::test
