#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace cadrel::core {

// What a share token means to the signed-in user; both keys are required.
struct ShareContext {
    bool isOwner = false;
    bool alreadySaved = false;

    static std::optional<ShareContext> fromJson(const QJsonValue& value, QString* error = nullptr);
};

} // namespace cadrel::core
