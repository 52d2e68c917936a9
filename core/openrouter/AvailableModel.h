#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// One model OpenRouter offers, as the model picker and the parameter test read it. Identified in
// lists by its slug.
struct AvailableModel {
    QString slug;
    QString name;
    QString label;
    QString provider;
    QStringList supportedParams;
    QStringList outputModalities;
    std::optional<qint64> contextLength;
    std::optional<qint64> maxCompletionTokens;

    bool operator==(const AvailableModel&) const = default;
};

} // namespace cadrel::core
