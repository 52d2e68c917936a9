#pragma once

#include "core/models/StitchPromptPreview.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// A chain of prompts copied as one text: the prompt texts joined by `separator`, their
// placeholders filled from one set of values shared by the whole chain.
struct Stitch {
    qint64 id = 0;
    QString title;
    QString separator; // used exactly as stored
    std::optional<QString> shareToken;
    qint64 copyCount = 0;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> contentUpdatedAt; // JSON key "content_updated_at"
    // In the order the service sent them, never re-sorted by position.
    QList<StitchPromptPreview> prompts;

    static std::optional<Stitch> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;

    // Each prompt text with its placeholders filled, joined by the separator.
    QString substituted(const QHash<QString, QString>& values) const;
    // Every placeholder name of the chain once, in order of first occurrence.
    QStringList sharedVariables() const;
};

} // namespace cadrel::core
