/*
 * Records what a stream emits so that a test can wait for its end and then compare texts, images
 * and outcome. Signals fill the fields, and waitForEnd runs the event loop until finished or
 * failed has arrived.
 */
#pragma once

#include "core/openrouter/OpenRouterStream.h"

#include <QList>
#include <QString>
#include <QTest>

#include <optional>

namespace cadrel::test {

// Everything one stream emitted, in order, once it has ended (or the wait ran out).
struct StreamCollector {
    QStringList texts;
    QList<core::GeneratedImage> images;
    bool finished = false;
    std::optional<QString> failure;

    // The lambdas capture this without a context object, so the collector must stay in place for
    // as long as the stream can emit.
    explicit StreamCollector(core::OpenRouterStream* stream) {
        QObject::connect(stream, &core::OpenRouterStream::textReceived,
                         [this](const QString& t) { texts << t; });
        QObject::connect(stream, &core::OpenRouterStream::imageReceived,
                         [this](const core::GeneratedImage& i) { images << i; });
        QObject::connect(stream, &core::OpenRouterStream::finished, [this] { finished = true; });
        QObject::connect(stream, &core::OpenRouterStream::failed, [this](const QString& m) { failure = m; });
    }
    bool ended() const { return finished || failure.has_value(); }
    bool waitForEnd(int timeoutMs = 10000) {
        return QTest::qWaitFor([this] { return ended(); }, timeoutMs);
    }
};

} // namespace cadrel::test
