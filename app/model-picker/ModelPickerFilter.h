#pragma once

#include "core/openrouter/AvailableModel.h"

#include <QList>
#include <QPair>
#include <QString>

namespace cadrel::app::ModelPickerFilter {

// The models whose slug, name or provider contains the query (both sides lower-cased); the query
// is not trimmed, and an empty query keeps every model. Order is kept.
QList<core::AvailableModel> filtered(const QList<core::AvailableModel>& models, const QString& query);

// Groups by the exact provider text, groups sorted by provider name ignoring case in the user's
// locale; models keep their order inside a group.
using Group = QPair<QString, QList<core::AvailableModel>>;
QList<Group> grouped(const QList<core::AvailableModel>& models);

// What the empty popover says.
QString emptyText(bool hasModels, const QString& query);

} // namespace cadrel::app::ModelPickerFilter
