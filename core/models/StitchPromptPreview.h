#pragma once

#include "core/models/OutputType.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// One prompt inside a stitch. Every key is required.
struct StitchPromptPreview {
    qint64 id = 0;
    QString title;
    QString promptText; // JSON key "promptText"
    OutputType outputType = OutputType::text;
    QStringList tags;
    qint64 position = 0;

    static std::optional<StitchPromptPreview> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
