#pragma once

#include "core/models/AnyCodable.h"
#include "core/models/OutputType.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// The service's record of one prompt. Built only by decoding: code that needs a Prompt from other
// data composes the JSON object and decodes it. Equal and hashed by `id` alone.
struct Prompt {
    struct CodeBlock {
        QString language;
        QString code;
        friend bool operator==(const CodeBlock&, const CodeBlock&) = default;
    };

    qint64 id = 0;
    std::optional<QString> uuid;
    QString title;
    std::optional<QString> description;
    QString promptText; // JSON key "prompt"
    OutputType outputType = OutputType::text;
    std::optional<AnyCodable> output;
    QStringList tags;
    std::optional<QString> model;
    bool favorite = false;
    bool nsfw = false;
    bool isDraft = false;
    bool pinned = false;
    bool archived = false;
    std::optional<QString> shareToken;
    std::optional<bool> sharePasswordProtected;
    qint64 copyCount = 0;
    std::optional<qint64> versionCount;
    std::optional<QString> sourceUrl;
    QString createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> deletedAt;
    std::optional<QString> contentUpdatedAt; // JSON key "content_updated_at"

    static std::optional<Prompt> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;

    // The body of a create or update request: eleven fixed keys, then `overrides` written over them.
    QJsonObject fullPayload(const QJsonObject& overrides = {}) const;

    bool isShared() const { return shareToken.has_value(); }
    bool hasOutput() const;
    std::optional<QString> outputText() const;
    std::optional<CodeBlock> outputCodeBlock() const;
    // The output's plain value, JSON null when there is none.
    QJsonValue outputRawValue() const;
    QStringList variables() const;

    friend bool operator==(const Prompt& a, const Prompt& b) { return a.id == b.id; }
};

inline size_t qHash(const Prompt& prompt, size_t seed = 0) {
    return ::qHash(prompt.id, seed);
}

} // namespace cadrel::core

template <> struct std::hash<cadrel::core::Prompt> {
    size_t operator()(const cadrel::core::Prompt& prompt) const noexcept {
        return std::hash<qint64>{}(prompt.id);
    }
};
