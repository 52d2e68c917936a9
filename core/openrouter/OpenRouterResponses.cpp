/*
 * Turns answer bytes into text, images, messages or a key verdict, keeping no state between calls.
 * Streamed lines go through readDataLine(), which skips what it cannot use, while a whole image
 * answer goes through readImageAnswer(), which throws when there are no choices or no image
 * entries. Refused requests share errorMessage(), which tries the known JSON places for a message
 * before it falls back on the body's own text. The small helpers give an empty result for a
 * missing or wrongly typed member, so callers can chain lookups without checking each level.
 */
#include "core/openrouter/OpenRouterResponses.h"

#include "core/openrouter/OpenRouterError.h"
#include "core/openrouter/StrictBase64.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace cadrel::core {
namespace {

const int errorTextLimit = 300;

// Valid JSON whose top level is not an object, such as an array, gives nothing, just as malformed
// JSON does.
std::optional<QJsonObject> parseObject(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> stringMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Stateless makes a character cut off at the end an error instead of leaving the decoder waiting
// for more bytes.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a QString, so this must stay a QString
    // and come before hasError().
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The first n user-perceived characters are approximated by code points, never cutting a pair.
QString firstCharacters(const QString& text, int n) {
    QString result;
    int count = 0;
    // i walks UTF-16 units while count walks code points: with n = 2, "a", a surrogate pair and
    // "b" give "a" and the whole pair, three units.
    for (qsizetype i = 0; i < text.size() && count < n; ++i, ++count) {
        result.append(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            result.append(text.at(++i));
    }
    return result;
}

// One item that is not an object empties the whole list: [{}, 1] gives nothing, not one object.
// Callers therefore treat a mixed array like a missing one.
QList<QJsonObject> objectsIn(const QJsonValue& value) {
    QList<QJsonObject> objects;
    if (!value.isArray())
        return objects;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& item : array) {
        if (!item.isObject())
            return {};
        objects.append(item.toObject());
    }
    return objects;
}

// Images are gathered from all three places, in this order, which is also the order they are
// emitted in. A place that is absent reads as an empty object and adds nothing.
QList<QJsonObject> imageEntries(const QJsonObject& choice) {
    QList<QJsonObject> entries;
    entries += objectsIn(choice.value("message").toObject().value("images"));
    entries += objectsIn(choice.value("delta").toObject().value("images"));
    entries += objectsIn(choice.value("images"));
    return entries;
}

} // namespace

// For example, data: {"choices":[{"delta":{"content":"Hi"}}]} gives "Hi". Blank lines, comments
// and chunks without string content are Ignored, so they never fail a stream. Only the first
// choice is read.
OpenRouterResponses::LineResult OpenRouterResponses::readDataLine(const QByteArray& line) {
    const QByteArray trimmed = [&] {
        qsizetype start = 0;
        qsizetype end = line.size();
        while (start < end && (line.at(start) == ' ' || line.at(start) == '\t'))
            ++start;
        while (end > start && (line.at(end - 1) == ' ' || line.at(end - 1) == '\t'))
            --end;
        return line.mid(start, end - start);
    }();
    if (!trimmed.startsWith("data: "))
        return Ignored{};
    const QByteArray payload = trimmed.mid(6);
    // Checked before parsing, because the end marker is not JSON and would otherwise be ignored.
    if (payload == "[DONE]")
        return Done{};
    const std::optional<QJsonObject> object = parseObject(payload);
    if (!object)
        return Ignored{};
    const QList<QJsonObject> choices = objectsIn(object->value("choices"));
    if (choices.isEmpty())
        return Ignored{};
    const QJsonValue delta = choices.first().value("delta");
    if (!delta.isObject())
        return Ignored{};
    const std::optional<QString> content = stringMember(delta.toObject(), "content");
    if (!content)
        return Ignored{};
    return *content;
}

// A raw string may itself hold JSON, so it is parsed first and its inner message preferred; a
// string without one is returned as it is. An object without a message gives nothing, which lets
// errorMessage() go on to the outer message.
std::optional<QString> OpenRouterResponses::rawErrorText(const QJsonValue& raw) {
    const auto fromObject = [](const QJsonObject& object) -> std::optional<QString> {
        if (auto message = stringMember(object.value("error").toObject(), "message"))
            return message;
        return stringMember(object, "message");
    };
    if (raw.isString()) {
        const QString text = raw.toString();
        if (const std::optional<QJsonObject> object = parseObject(text.toUtf8())) {
            if (auto message = fromObject(*object))
                return message;
        }
        return text;
    }
    if (raw.isObject())
        return fromObject(raw.toObject());
    return std::nullopt;
}

// The order runs from most to least specific: metadata's raw text, the error object's message, a
// top-level message, then an error that is a plain string. With provider_name "Acme" and raw
// {"error":{"message":"Busy"}} the result is "Acme: Busy". A JSON object with none of these is
// shown as text, cut to errorTextLimit.
std::optional<QString> OpenRouterResponses::errorMessage(const QByteArray& body) {
    if (const std::optional<QJsonObject> object = parseObject(body)) {
        const QJsonValue error = object->value("error");
        if (error.isObject()) {
            const QJsonObject errorObject = error.toObject();
            const QJsonValue metadata = errorObject.value("metadata");
            if (metadata.isObject() && metadata.toObject().contains("raw")) {
                const QJsonObject meta = metadata.toObject();
                if (const std::optional<QString> raw = rawErrorText(meta.value("raw"))) {
                    if (const auto provider = stringMember(meta, "provider_name"))
                        return *provider + QStringLiteral(": ") + *raw;
                    return raw;
                }
            }
            if (auto message = stringMember(errorObject, "message"))
                return message;
        }
        if (auto message = stringMember(*object, "message"))
            return message;
        if (auto message = stringMember(*object, "error"))
            return message;
    }
    if (const std::optional<QString> text = strictUtf8(body))
        return firstCharacters(*text, errorTextLimit);
    return std::nullopt;
}

QString OpenRouterResponses::statusMessage(int status, const QByteArray& body) {
    const QString detail = errorMessage(body).value_or(QStringLiteral("no error body"));
    // The detail goes in last, so a "%1" inside the server's text is not taken for a placeholder.
    return QStringLiteral("OpenRouter (%1) — %2").arg(status).arg(detail);
}

// Inline data is tried first; if it is missing or does not decode, the data URL in image_url is
// tried. An ordinary web address gives nothing, as nothing is downloaded here.
std::optional<GeneratedImage> OpenRouterResponses::decodeImage(const QJsonObject& entry) {
    if (const std::optional<QString> data = stringMember(entry, "data")) {
        if (const std::optional<QByteArray> bytes = StrictBase64::decode(*data))
            return GeneratedImage{QUuid::createUuid(),
                                  stringMember(entry, "mime_type").value_or(QStringLiteral("image/png")),
                                  *bytes};
    }
    const QJsonValue imageURL = entry.value("image_url");
    if (!imageURL.isObject())
        return std::nullopt;
    const std::optional<QString> url = stringMember(imageURL.toObject(), "url");
    if (!url || !url->startsWith(QStringLiteral("data:")))
        return std::nullopt;
    const qsizetype comma = url->indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const std::optional<QByteArray> bytes = StrictBase64::decode(url->mid(comma + 1));
    if (!bytes)
        return std::nullopt;
    // For data:image/png;base64,AAAA the comma is at 21, so the header is the 16 characters after
    // "data:", "image/png;base64", and its first section is the type "image/png".
    const QString header = url->mid(5, comma - 5);
    return GeneratedImage{QUuid::createUuid(), header.section(u';', 0, 0), *bytes};
}

OpenRouterResponses::ImageAnswer OpenRouterResponses::readImageAnswer(const QByteArray& body) {
    const std::optional<QJsonObject> object = parseObject(body);
    const QList<QJsonObject> choices = object ? objectsIn(object->value("choices")) : QList<QJsonObject>();
    if (choices.isEmpty())
        throw OpenRouterError::apiError(QStringLiteral("OpenRouter returned an unexpected response shape"));
    const QJsonObject& choice = choices.first();

    ImageAnswer answer;
    const auto content = stringMember(choice.value("message").toObject(), "content");
    // Empty content is left unset, so the stream emits no empty text piece.
    if (content && !content->isEmpty())
        answer.text = content;

    const QList<QJsonObject> entries = imageEntries(choice);
    // A refusal can arrive with status 200, so finish_reason is looked at to name the cause, but
    // only when no image entries came.
    if (entries.isEmpty()) {
        const auto reason = stringMember(choice, "finish_reason");
        if (reason && (*reason == u"error" || *reason == u"content_filter"))
            throw OpenRouterError::apiError(
                QStringLiteral("OpenRouter declined the image request (%1).").arg(*reason));
        throw OpenRouterError::apiError(QStringLiteral("OpenRouter returned no image data."));
    }
    for (const QJsonObject& entry : entries) {
        // An entry that does not decode is skipped and the others are kept.
        if (std::optional<GeneratedImage> image = decodeImage(entry))
            answer.images.append(std::move(*image));
    }
    return answer;
}

// Only status 200 with well-formed JSON gives true; the details are optional, so an answer without
// a numeric limit_remaining still passes, with no label or amount.
KeyCheckResult OpenRouterResponses::keyCheckResult(int status, const QByteArray& body) {
    if (status != 200) {
        const QString detail = errorMessage(body).value_or(QStringLiteral("Status %1").arg(status));
        return {false,
                std::nullopt,
                std::nullopt,
                QStringLiteral("OpenRouter (%1): %2").arg(status).arg(detail),
                {}};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return {false, std::nullopt, std::nullopt, error.errorString(), {}};
    const QJsonValue data = document.object().value("data");
    if (!document.isObject() || !data.isObject())
        return {true, std::nullopt, std::nullopt, std::nullopt, {}};
    const QJsonObject info = data.toObject();
    const QJsonValue remaining = info.value("limit_remaining");
    if (!remaining.isDouble())
        return {true, std::nullopt, std::nullopt, std::nullopt, {}};
    return {true, stringMember(info, "label"), remaining.toDouble(), std::nullopt, {}};
}

} // namespace cadrel::core
