#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace cadrel::core {

// One image a model generated: its bytes as received and their MIME type. `id` is fresh for every
// decoded image and only tells images apart in lists.
struct GeneratedImage {
    QUuid id;
    QString mimeType;
    QByteArray data;

    bool operator==(const GeneratedImage&) const = default;
};

} // namespace cadrel::core

Q_DECLARE_METATYPE(cadrel::core::GeneratedImage)
