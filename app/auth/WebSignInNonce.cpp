#include "app/auth/WebSignInNonce.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace cadrel::app {

QString makeWebSignInNonce(int byteCount) {
    QByteArray bytes(byteCount, '\0');
    // system() reads the kernel's generator (getrandom), never the seeded one.
    QRandomGenerator* source = QRandomGenerator::system();
    for (char& byte : bytes)
        byte = static_cast<char>(source->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace cadrel::app
