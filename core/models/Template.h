#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// A ready-made prompt from the service's template gallery.
struct Template {
    qint64 id = 0;
    QString title;
    std::optional<QString> description;
    std::optional<QString> promptText; // JSON key "prompt"
    // The service's text as sent, not checked against the output types.
    std::optional<QString> outputType;
    // Tolerant: anything but a list of strings reads as absent.
    std::optional<QStringList> tags;
    // Tolerant: an integer reads as non-zero; otherwise a strict optional boolean.
    std::optional<bool> isSystem;
    std::optional<QString> systemKey;

    static std::optional<Template> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
