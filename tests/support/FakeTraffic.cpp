/*
 * Logs requests, parks handler threads for delays and holds, and cuts connections at the socket
 * level. The log has a mutex of its own; stopping, holding and the in-progress count share the
 * other, whose condition variable wakes delays and holds alike. stop() ends both kinds of wait and
 * stays in force until resume(), so a wait begun in between returns at once.
 */
#include "tests/support/FakeTraffic.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace cadrel::test {

namespace {

// Gives the port in host byte order, or -1 when the call fails or the address is not IPv4.
int portOf(int fd, bool peer) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int result = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                            : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (result != 0 || address.ss_family != AF_INET)
        return -1;
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

} // namespace

void FakeTraffic::record(const FakeRequest& request) {
    std::lock_guard lock(logMutex_);
    log_.append(request);
}

QList<FakeRequest> FakeTraffic::requests() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

int FakeTraffic::count() const {
    std::lock_guard lock(logMutex_);
    return static_cast<int>(log_.size());
}

void FakeTraffic::clear() {
    std::lock_guard lock(logMutex_);
    log_.clear();
}

void FakeTraffic::wait(std::chrono::milliseconds delay) {
    std::unique_lock lock(stopMutex_);
    stopSignal_.wait_for(lock, delay, [this] { return stopping_; });
}

void FakeTraffic::resume() {
    std::lock_guard lock(stopMutex_);
    stopping_ = false;
}

void FakeTraffic::stop() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
}

bool FakeTraffic::hold() {
    std::unique_lock lock(stopMutex_);
    holding_ = true;
    // An answer left from an earlier release() would free this request at once, so only one given
    // after this point counts.
    released_.reset();
    stopSignal_.notify_all();
    const auto released = [this] { return stopping_ || released_.has_value(); };
    // A false result from wait_for means the limit passed with neither a release nor a stop; the
    // request then proceeds as after release(true).
    if (!holdLimit_)
        stopSignal_.wait(lock, released);
    else if (!stopSignal_.wait_for(lock, *holdLimit_, released))
        released_ = true;
    holding_ = false;
    // A stop wins even over release(true).
    return !stopping_ && released_.value_or(false);
}

bool FakeTraffic::isHolding() const {
    std::lock_guard lock(stopMutex_);
    return holding_;
}

void FakeTraffic::release(bool proceed) {
    {
        std::lock_guard lock(stopMutex_);
        released_ = proceed;
    }
    stopSignal_.notify_all();
}

void FakeTraffic::setHoldLimit(std::optional<std::chrono::milliseconds> limit) {
    std::lock_guard lock(stopMutex_);
    holdLimit_ = limit;
}

int FakeTraffic::inProgress() const {
    std::lock_guard lock(stopMutex_);
    return inProgress_;
}

FakeTraffic::Handling::Handling(FakeTraffic& traffic) : traffic_(traffic) {
    std::lock_guard lock(traffic_.stopMutex_);
    ++traffic_.inProgress_;
}

FakeTraffic::Handling::~Handling() {
    std::lock_guard lock(traffic_.stopMutex_);
    --traffic_.inProgress_;
}

// The HTTP server does not expose its connections, so they are found among the process's sockets:
// an accepted one has the server's port as its own port (the test's client sockets, in the same
// process, have it as their peer port). Shutting one down makes the client see the connection
// closed without an answer.
void FakeTraffic::shutdownConnections(int serverPort, std::optional<int> peerPort) {
    QList<int> fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                fds.append(std::atoi(entry->d_name));
        }
        closedir(dir);
    }
    // The listing also held opendir's own descriptor, which is closed by now.
    for (int fd : fds) {
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode) || portOf(fd, false) != serverPort)
            continue;
        const int peer = portOf(fd, true);
        // A listening socket shares the server's port but has no peer, so it is passed over here.
        if (peer < 0 || (peerPort && peer != *peerPort))
            continue;
        // The descriptor itself stays open, leaving its owner to close it.
        shutdown(fd, SHUT_RDWR);
    }
}

} // namespace cadrel::test
