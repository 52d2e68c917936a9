// cadrel-demo-service: the fake service as a standalone program, seeded with a demo account, so the
// application can be tried without the real service (point CRAPIBaseURL at the printed URL).
#include "tests/support/FakeDemoLibrary.h"
#include "tests/support/FakeOpenRouter.h"
#include "tests/support/FakeService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <pthread.h>

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--port N] [--openrouter-port N [--openrouter-models N]] "
                 "[--openrouter-fast-stream | --openrouter-one-word-stream [--openrouter-stream-pause MS]]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long port = 8787;
    long openRouterPort = -1;
    bool fastStream = false;
    bool oneWordStream = false;
    // When set, the stand-in OpenRouter lists this many made-up models instead of its five.
    long openRouterModels = -1;
    // Milliseconds between the bursts of an endless stream: slow enough to press Stop by hand.
    long streamPause = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--openrouter-fast-stream") == 0) {
            fastStream = true;
            continue;
        }
        if (std::strcmp(argv[i], "--openrouter-one-word-stream") == 0) {
            oneWordStream = true;
            continue;
        }
        long* option = std::strcmp(argv[i], "--port") == 0                      ? &port
                       : std::strcmp(argv[i], "--openrouter-port") == 0         ? &openRouterPort
                       : std::strcmp(argv[i], "--openrouter-models") == 0       ? &openRouterModels
                       : std::strcmp(argv[i], "--openrouter-stream-pause") == 0 ? &streamPause
                                                                                : nullptr;
        if (!option || i + 1 >= argc)
            return usage(argv[0]);
        char* end = nullptr;
        const long value = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || value < 0 || value > (option == &openRouterModels ? 100000 : 65535))
            return usage(argv[0]);
        *option = value;
    }
    if (openRouterModels >= 0 && openRouterPort < 0)
        return usage(argv[0]);

    // Block the stop signals before the server starts its threads, so they all inherit the mask
    // and the main thread alone receives them through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // SIGUSR1 stops listening (connections are refused) and SIGUSR2 listens again, every account
    // and token kept: an outage to try the application against.
    sigaddset(&stopSignals, SIGUSR1);
    sigaddset(&stopSignals, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    int received = 0;
    {
        cadrel::test::FakeService service(static_cast<quint16>(port));
        const auto account = cadrel::test::FakeDemoLibrary::seed(service);
        std::printf("Cadrel demo service listening on %s\n", qPrintable(service.baseUrl().toString()));
        std::printf("Demo account: %s / %s\n", qPrintable(account.email), qPrintable(account.password));
        std::printf("Start the application with CRAPIBaseURL=%s\n", qPrintable(service.baseUrl().toString()));
        // A stand-in for OpenRouter, for trying the Playground without a real key.
        std::unique_ptr<cadrel::test::FakeOpenRouter> openRouter;
        if (openRouterPort >= 0) {
            openRouter = std::make_unique<cadrel::test::FakeOpenRouter>(static_cast<quint16>(openRouterPort));
            // Every run then streams words without end, as fast as the application reads them.
            openRouter->setEndlessUnscriptedChats(fastStream);
            // Or one word without end: a run of letters with no blank, as fast as it is read.
            if (oneWordStream)
                openRouter->setEndlessUnscriptedOneWord(true);
            openRouter->setEndlessUnscriptedPause(std::chrono::milliseconds(streamPause));
            if (openRouterModels >= 0)
                openRouter->setModelsAnswer(
                    200, cadrel::test::FakeOpenRouter::longModelList(static_cast<int>(openRouterModels)));
            std::printf("Stand-in OpenRouter: CADREL_OPENROUTER_BASE_URL=%s\n",
                        qPrintable(openRouter->root().toString()));
        }
        std::fflush(stdout);
        for (;;) {
            sigwait(&stopSignals, &received);
            if (received == SIGUSR1) {
                service.stop();
                std::printf("Not listening (SIGUSR2 listens again)\n");
            } else if (received == SIGUSR2) {
                service.restart();
                std::printf("Listening again on %s\n", qPrintable(service.baseUrl().toString()));
            } else {
                break;
            }
            std::fflush(stdout);
        }
    }
    std::printf("Stopped (signal %d)\n", received);
    return 0;
}
