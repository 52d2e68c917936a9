/*
 * Searches and groups a list of models without keeping any state. Matching is a plain substring
 * test on lower-cased text, so both the model's texts and the query have to be folded first;
 * filtered() does this itself, while callers of matches() must. grouped() relies on
 * providerOrder() for the order of its groups.
 */
#include "app/model-picker/ModelPickerFilter.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace cadrel::app::ModelPickerFilter {

FoldedModel folded(const core::AvailableModel& model) {
    return {model.slug.toLower(), model.name.toLower(), model.provider.toLower()};
}

bool matches(const FoldedModel& model, const QString& foldedQuery) {
    return model.slug.contains(foldedQuery) || model.name.contains(foldedQuery) ||
           model.provider.contains(foldedQuery);
}

QList<core::AvailableModel> filtered(const QList<core::AvailableModel>& models, const QString& query) {
    if (query.isEmpty())
        return models;
    const QString q = query.toLower();
    QList<core::AvailableModel> kept;
    for (const core::AvailableModel& model : models) {
        if (matches(folded(model), q))
            kept.append(model);
    }
    return kept;
}

QStringList providerOrder(const QList<core::AvailableModel>& models) {
    QStringList providers;
    QSet<QString> seen;
    for (const core::AvailableModel& model : models) {
        if (!seen.contains(model.provider)) {
            seen.insert(model.provider);
            providers.append(model.provider);
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable, so providers that differ only in case keep the order of their first
    // appearance.
    std::stable_sort(providers.begin(), providers.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return providers;
}

// The first pass makes one group per provider and notes its index, the second drops each model
// into its group. Models from B, A, B give A at 0 with one model and B at 1 with two.
QList<Group> grouped(const QList<core::AvailableModel>& models) {
    QList<Group> groups;
    QHash<QString, qsizetype> place;
    for (const QString& provider : providerOrder(models)) {
        place.insert(provider, groups.size());
        groups.append({provider, {}});
    }
    for (const core::AvailableModel& model : models)
        groups[place.value(model.provider)].second.append(model);
    return groups;
}

QString emptyText(bool hasModels, const QString& query) {
    if (!hasModels)
        return QStringLiteral("No models loaded yet.");
    return QStringLiteral("No models match “%1”.").arg(query);
}

} // namespace cadrel::app::ModelPickerFilter
