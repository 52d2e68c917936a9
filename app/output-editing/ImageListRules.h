#pragma once

#include "core/output/ImageDraft.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::app::ImageListRules {

using Images = QList<core::ImageDraft>;

enum class BadgeTone { orange, red };
struct Badge {
    QString label;
    BadgeTone tone;
    friend bool operator==(const Badge&, const Badge&) = default;
};

// What rows are compared by: trimmed of white space and line breaks, then lowercased.
QString key(const QString& url);
// http or https (any case) with a parseable address.
bool isValidImageURL(const QString& text);
std::optional<qsizetype> indexOfURL(const Images& images, const QString& url);
// Appends a row unless the key is empty or already listed.
void addURL(Images& images, const QString& url);
// Splits at white space, line breaks and commas and adds each new address; empties the text only
// when it held at least one piece.
void addBulkURLs(Images& images, QString& bulkText);
QStringList duplicateKeys(const Images& images);
void dedupe(Images& images);
void move(Images& images, qsizetype index, int step);
void remove(Images& images, const core::ImageDraft& image);
// "Empty", "Invalid" or "Duplicate"; none for a first valid occurrence.
std::optional<Badge> badge(const Images& images, const QString& url, qsizetype index);
// The position of the row with this id (0 when it is not listed).
qsizetype indexOf(const Images& images, const core::ImageDraft& image);

} // namespace cadrel::app::ImageListRules
