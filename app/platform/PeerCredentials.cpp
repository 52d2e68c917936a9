/*
 * Asks the kernel for the user id behind a local socket and compares it with this process's own; a
 * failed lookup gives an empty optional, which equals no number, so isCurrentUser() is then false.
 */
#include "app/platform/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace cadrel::app {

quint32 PeerCredentials::currentUserId() {
    return quint32(::getuid());
}

std::optional<quint32> PeerCredentials::peerUserId(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return std::nullopt;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials))
        return std::nullopt;
    return quint32(credentials.uid);
}

bool PeerCredentials::isCurrentUser(qintptr socketDescriptor) {
    return peerUserId(socketDescriptor) == currentUserId();
}

} // namespace cadrel::app
