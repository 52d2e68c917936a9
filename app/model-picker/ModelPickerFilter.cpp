#include "app/model-picker/ModelPickerFilter.h"

#include <QCollator>

#include <algorithm>

namespace cadrel::app::ModelPickerFilter {

QList<core::AvailableModel> filtered(const QList<core::AvailableModel>& models, const QString& query) {
    if (query.isEmpty())
        return models;
    const QString q = query.toLower();
    QList<core::AvailableModel> kept;
    for (const core::AvailableModel& model : models) {
        if (model.slug.toLower().contains(q) || model.name.toLower().contains(q) ||
            model.provider.toLower().contains(q))
            kept.append(model);
    }
    return kept;
}

QList<Group> grouped(const QList<core::AvailableModel>& models) {
    QList<Group> groups;
    for (const core::AvailableModel& model : models) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&model](const Group& group) { return group.first == model.provider; });
        if (it == groups.end())
            groups.append({model.provider, {model}});
        else
            it->second.append(model);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(groups.begin(), groups.end(), [&collator](const Group& a, const Group& b) {
        return collator.compare(a.first, b.first) < 0;
    });
    return groups;
}

QString emptyText(bool hasModels, const QString& query) {
    if (!hasModels)
        return QStringLiteral("No models loaded yet.");
    return QStringLiteral("No models match “%1”.").arg(query);
}

} // namespace cadrel::app::ModelPickerFilter
