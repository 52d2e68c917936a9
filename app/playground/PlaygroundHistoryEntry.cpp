#include "app/playground/PlaygroundHistoryEntry.h"

#include "app/playground/PlaygroundNumbers.h"

#include <QJsonArray>

namespace cadrel::app {
namespace {

std::optional<QString> requiredString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> requiredInteger(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return PlaygroundNumbers::toInteger(value.toDouble());
}

// A missing key reads as undefined and an explicit null as null; both count as not set.
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

} // namespace

QJsonObject PlaygroundHistoryEntry::toJson() const {
    QJsonArray imageArray;
    for (const StoredImage& image : images)
        imageArray.append(QJsonObject{{"mimeType", image.mimeType}, {"dataBase64", image.dataBase64}});
    QJsonObject object{{"id", id.toString(QUuid::WithoutBraces).toUpper()},
                       {"timestamp", timestamp},
                       {"systemMessage", systemMessage},
                       {"userMessage", userMessage},
                       {"model", model},
                       {"responseText", responseText},
                       {"images", imageArray},
                       {"durationMs", durationMs}};
    // An unset option leaves its key out, so a temperature of 0 stays distinct from none.
    if (temperature)
        object.insert("temperature", *temperature);
    if (maxTokens)
        object.insert("maxTokens", *maxTokens);
    if (loadedPromptTitle)
        object.insert("loadedPromptTitle", *loadedPromptTitle);
    return object;
}

std::optional<PlaygroundHistoryEntry> PlaygroundHistoryEntry::fromJson(const QJsonObject& object) {
    PlaygroundHistoryEntry entry;
    const auto id = requiredString(object, "id");
    const auto timestamp = requiredInteger(object, "timestamp");
    const auto system = requiredString(object, "systemMessage");
    const auto user = requiredString(object, "userMessage");
    const auto model = requiredString(object, "model");
    const auto response = requiredString(object, "responseText");
    const auto duration = requiredInteger(object, "durationMs");
    const QJsonValue images = object.value("images");
    // A run without images still needs its empty array, which toJson always writes. The optionals
    // are dereferenced only after this check.
    if (!id || !timestamp || !system || !user || !model || !response || !duration || !images.isArray())
        return std::nullopt;
    entry.id = QUuid::fromString(*id);
    // fromString gives the null id for malformed text, and the store removes entries by id, so
    // such an entry is refused.
    if (entry.id.isNull())
        return std::nullopt;
    entry.timestamp = *timestamp;
    entry.systemMessage = *system;
    entry.userMessage = *user;
    entry.model = *model;
    entry.responseText = *response;
    entry.durationMs = *duration;
    for (const QJsonValue& item : images.toArray()) {
        const auto mime = requiredString(item.toObject(), "mimeType");
        const auto data = requiredString(item.toObject(), "dataBase64");
        // toObject() on anything else gives an empty object, so both lookups above simply fail;
        // one bad image refuses the whole entry.
        if (!item.isObject() || !mime || !data)
            return std::nullopt;
        entry.images.append({*mime, *data});
    }
    const QJsonValue temperature = object.value("temperature");
    // Three outcomes: a number is taken, a missing or null value leaves the option unset, and
    // another kind, such as 0.7 written as a string, refuses the entry.
    if (temperature.isDouble())
        entry.temperature = temperature.toDouble();
    else if (!isAbsent(temperature))
        return std::nullopt;
    const QJsonValue maxTokens = object.value("maxTokens");
    if (maxTokens.isDouble())
        entry.maxTokens = PlaygroundNumbers::toInteger(maxTokens.toDouble());
    else if (!isAbsent(maxTokens))
        return std::nullopt;
    const QJsonValue title = object.value("loadedPromptTitle");
    if (title.isString())
        entry.loadedPromptTitle = title.toString();
    else if (!isAbsent(title))
        return std::nullopt;
    return entry;
}

} // namespace cadrel::app
