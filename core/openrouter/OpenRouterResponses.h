#pragma once

#include "core/openrouter/GeneratedImage.h"
#include "core/openrouter/KeyCheckResult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace cadrel::core {

// How OpenRouter's answers are read: streamed data lines, image answers, error bodies and the
// key-information answer. Pure functions over bytes, so they are tested without a network.
class OpenRouterResponses {
public:
    // One streamed line, already cut from the stream.
    struct Done {};
    struct Ignored {};
    using LineResult = std::variant<Ignored, Done, QString>;
    static LineResult readDataLine(const QByteArray& line);

    // The text to show for a refused request's body; absent only when nothing at all can be said
    // (a body that is not a JSON object and not UTF-8).
    static std::optional<QString> errorMessage(const QByteArray& body);
    // The text inside an error's "raw" metadata value.
    static std::optional<QString> rawErrorText(const QJsonValue& raw);
    // "OpenRouter (<status>) — <detail>".
    static QString statusMessage(int status, const QByteArray& body);

    // A non-streamed (image) answer with status 200: the text and images it carries, in the order
    // they are emitted; throws OpenRouterError when the answer cannot be used.
    struct ImageAnswer {
        std::optional<QString> text;
        QList<GeneratedImage> images;
    };
    static ImageAnswer readImageAnswer(const QByteArray& body);
    static std::optional<GeneratedImage> decodeImage(const QJsonObject& entry);

    // The key check's verdict on an answer (status 0: not an HTTP answer).
    static KeyCheckResult keyCheckResult(int status, const QByteArray& body);
};

} // namespace cadrel::core
