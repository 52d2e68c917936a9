#pragma once

#include <QString>
#include <QUuid>

namespace cadrel::core {

// One editable image of an image list: its URL and caption as typed.
struct ImageDraft {
    QUuid id = QUuid::createUuid();
    QString url;
    QString caption;

    friend bool operator==(const ImageDraft&, const ImageDraft&) = default;
};

} // namespace cadrel::core
