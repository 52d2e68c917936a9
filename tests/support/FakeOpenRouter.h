#pragma once

#include "tests/support/FakeRequest.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace cadrel::test {

// A stand-in for OpenRouter's API served over real HTTP on 127.0.0.1: chat completions (streamed
// in the chunks a test scripts, each written separately so the client sees them arrive in separate
// reads), key information and the model list. Without a script it answers like a small, slow model
// (the demo uses that). Thread-safe like FakeService.
class FakeOpenRouter {
public:
    explicit FakeOpenRouter(quint16 port = 0);
    ~FakeOpenRouter();
    FakeOpenRouter(const FakeOpenRouter&) = delete;
    FakeOpenRouter& operator=(const FakeOpenRouter&) = delete;

    // The API root ("http://127.0.0.1:<port>/api/v1").
    QUrl root() const;

    // The next chat answers: status and body chunks, written one by one with `pause` before each
    // chunk after the first. Each call queues one answer.
    void queueChat(int status, const QList<QByteArray>& chunks,
                   std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    // The next chat answer never ends by itself: chunk(0), chunk(1)... with `pause` before each but
    // the first, until the client goes away (an empty chunk writes nothing: a silent stand-in).
    void queueEndlessChat(std::function<QByteArray(int index)> chunk,
                          std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    // Unscripted chat answers never end: words as fast as the client takes them (the demo's
    // --openrouter-fast-stream, to try how the application holds up).
    void setEndlessUnscriptedChats(bool endless);
    // The same with one word that never ends: letters as fast as the client takes them, no blank
    // between them (a model that repeats itself; the demo's --openrouter-one-word-stream).
    void setEndlessUnscriptedOneWord(bool endless);
    // A pause before each burst of an endless unscripted answer after the first (none by default):
    // slow enough for a person to stop it by hand before the Playground's cap ends it.
    void setEndlessUnscriptedPause(std::chrono::milliseconds pause);
    // Every later key-information and model-list request gets this answer.
    void setKeyAnswer(int status, const QByteArray& body);
    void setModelsAnswer(int status, const QByteArray& body);

    QList<FakeRequest> requests() const;
    int requestCount(const QByteArray& path) const;
    // Chat answers whose client went away before the last chunk was written.
    int abandonedStreams() const;
    // Bytes of chat answers written so far (a client that stops reading holds this back).
    qint64 chatBytesWritten() const;

    // A model-list answer of `count` made-up models over a few dozen providers, shaped like
    // OpenRouter's own (a provider prefix in each name, some image models); the same every time.
    static QByteArray longModelList(int count);

    // "data: {...choices:[{delta:{content:<text>}}]}" followed by a blank line.
    static QByteArray deltaEvent(const QString& text);
    // Many word events in one write, numbered from `index` (a fast model's burst).
    static QByteArray wordBurst(int index);
    // The same as one word: 64 events of 64 letters each, no blank anywhere.
    static QByteArray oneWordBurst(int index);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace cadrel::test
