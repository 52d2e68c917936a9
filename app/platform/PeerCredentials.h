#pragma once

#include <QtGlobal>

#include <optional>

namespace cadrel::app {

// Who is at the other end of a local (Unix domain) socket, as the kernel reports it.
class PeerCredentials {
public:
    static quint32 currentUserId();
    static std::optional<quint32> peerUserId(qintptr socketDescriptor);
    // False also when the kernel cannot tell: an unknown peer is not trusted.
    static bool isCurrentUser(qintptr socketDescriptor);
};

} // namespace cadrel::app
