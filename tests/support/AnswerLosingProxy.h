#pragma once

#include <QStringList>
#include <QUrl>

#include <memory>

namespace cadrel::test {

// A TCP proxy on 127.0.0.1 in front of a service (the fake service) that loses answers after the
// service applied their request: for a request picked to lose its answer it passes the request
// on, waits until the service starts answering (so the service has handled it), then closes the
// client's connection without passing on a byte of the answer. Every other byte goes through as
// it is. Serves from a thread of its own, so it keeps working while the test's thread blocks.
// Every method is thread-safe.
class AnswerLosingProxy {
public:
    explicit AnswerLosingProxy(quint16 servicePort);
    ~AnswerLosingProxy();
    AnswerLosingProxy(const AnswerLosingProxy&) = delete;
    AnswerLosingProxy& operator=(const AnswerLosingProxy&) = delete;

    QUrl baseUrl() const;
    // The next `count` writes (any method but GET) lose their answer.
    void loseNextWriteAnswers(int count);
    // Each write loses its answer with probability `rate` (drawn from `seed`), `limit` in all.
    void loseWriteAnswersAtRandom(double rate, unsigned seed, int limit);
    void stopLosing();
    int answersLost() const;
    // The requests passed on, as "METHOD target".
    QStringList requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace cadrel::test
