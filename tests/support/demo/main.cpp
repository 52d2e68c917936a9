// cadrel-demo-service: the fake service as a standalone program, seeded with a demo account, so the
// application can be tried without the real service (point CRAPIBaseURL at the printed URL).
#include "tests/support/FakeDemoLibrary.h"
#include "tests/support/FakeService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>

namespace {

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--port N]\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long port = 8787;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535)
                return usage(argv[0]);
        } else {
            return usage(argv[0]);
        }
    }

    // Block the stop signals before the server starts its threads, so they all inherit the mask
    // and the main thread alone receives them through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    int received = 0;
    {
        cadrel::test::FakeService service(static_cast<quint16>(port));
        const auto account = cadrel::test::FakeDemoLibrary::seed(service);
        std::printf("Cadrel demo service listening on %s\n", qPrintable(service.baseUrl().toString()));
        std::printf("Demo account: %s / %s\n", qPrintable(account.email), qPrintable(account.password));
        std::printf("Start the application with CRAPIBaseURL=%s\n", qPrintable(service.baseUrl().toString()));
        std::fflush(stdout);
        sigwait(&stopSignals, &received);
    }
    std::printf("Stopped (signal %d)\n", received);
    return 0;
}
