#pragma once

#include "core/openrouter/AvailableModel.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace cadrel::app::ModelPickerFilter {

// A model's searched texts, lower-cased once: a keystroke only compares them.
struct FoldedModel {
    QString slug;
    QString name;
    QString provider;
};
FoldedModel folded(const core::AvailableModel& model);
// Whether the slug, name or provider contains the lower-cased query.
bool matches(const FoldedModel& model, const QString& foldedQuery);

// The models whose slug, name or provider contains the query (both sides lower-cased); the query
// is not trimmed, and an empty query keeps every model. Order is kept.
QList<core::AvailableModel> filtered(const QList<core::AvailableModel>& models, const QString& query);

// The distinct providers of the models, sorted ignoring case in the user's locale (providers that
// differ only in case stay apart).
QStringList providerOrder(const QList<core::AvailableModel>& models);

// Groups by the exact provider text, groups sorted by providerOrder; models keep their order
// inside a group.
using Group = QPair<QString, QList<core::AvailableModel>>;
QList<Group> grouped(const QList<core::AvailableModel>& models);

// What the empty popover says.
QString emptyText(bool hasModels, const QString& query);

} // namespace cadrel::app::ModelPickerFilter
