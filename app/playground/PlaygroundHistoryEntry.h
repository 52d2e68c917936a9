#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace cadrel::app {

// One finished Playground run as the history keeps it. JSON members carry the field names.
struct PlaygroundHistoryEntry {
    struct StoredImage {
        QString mimeType;
        // Standard Base64 without line breaks.
        QString dataBase64;
        bool operator==(const StoredImage&) const = default;
    };

    QUuid id;
    qint64 timestamp = 0; // milliseconds since 1970 UTC
    QString systemMessage;
    QString userMessage;
    QString model;
    std::optional<double> temperature;
    std::optional<qint64> maxTokens;
    QString responseText;
    QList<StoredImage> images;
    qint64 durationMs = 0;
    std::optional<QString> loadedPromptTitle;

    bool operator==(const PlaygroundHistoryEntry&) const = default;

    QJsonObject toJson() const;
    // Absent when a required member is missing or of the wrong kind.
    static std::optional<PlaygroundHistoryEntry> fromJson(const QJsonObject& object);
};

} // namespace cadrel::app
