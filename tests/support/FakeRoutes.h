#pragma once

namespace httplib {
class Server;
struct Request;
} // namespace httplib

namespace cadrel::test {

struct FakeBackend;
struct FakeRequest;

// Installs every endpoint of the fake service. Literal paths are registered before the ones with
// an id in the same place, since the server takes the first pattern that matches.
class FakeRoutes {
public:
    static void install(httplib::Server& server, FakeBackend& backend);
    // The request as the client sent it (path and query still encoded).
    static FakeRequest describe(const httplib::Request& req);
};

} // namespace cadrel::test
