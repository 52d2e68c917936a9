/*
 * Turns prompts and a filter value into what the popover shows, and a click into a new filter
 * value. The choice is not kept here: each toggle takes the filters by copy, changes one field and
 * returns the copy, so the caller has to store the result. Whether a row shows as checked and what
 * a click does to it go through the same helper, isModelChecked for models and flagOf for status
 * flags, so the two cannot disagree.
 */
#include "app/library-model/FilterPopoverModel.h"

#include "app/common/PromptSearchIndex.h"

#include <QSet>

#include <algorithm>

namespace cadrel::app::FilterPopoverModel {

QStringList availableModels(const QList<core::CachedPromptPtr>& livePrompts) {
    QSet<QString> seen;
    QStringList models;
    for (const core::CachedPromptPtr& p : livePrompts) {
        const std::optional<QString>& model = p->model();
        // A missing model and an empty name both offer no row. "Alpha" and "alpha" are two
        // entries, which fits the exact comparison in isModelChecked.
        if (!model || model->isEmpty() || seen.contains(*model))
            continue;
        seen.insert(*model);
        models.append(*model);
    }
    // QString's own order compares code units, so "Zeta" comes before "alpha".
    std::sort(models.begin(), models.end());
    return models;
}

QStringList availableTags(const QList<core::CachedPromptPtr>& livePrompts, PromptSearchIndex& index) {
    QSet<QString> seen;
    QStringList tags;
    for (const core::CachedPromptPtr& p : livePrompts) {
        for (const QString& tag : index.entry(*p).tags) {
            // The set holds the lower-cased form and the list the spelling: "Work", "work", "Home"
            // gives "Work", "Home".
            const QString lower = tag.toLower();
            if (seen.contains(lower))
                continue;
            seen.insert(lower);
            tags.append(tag);
        }
    }
    return tags;
}

PromptListFilters toggledOutputType(PromptListFilters filters, core::OutputType type) {
    // With nothing chosen the comparison is false, so the click sets the type; at most one type is
    // chosen at a time.
    if (filters.outputType == type)
        filters.outputType.reset();
    else
        filters.outputType = type;
    return filters;
}

bool isModelChecked(const PromptListFilters& filters, const QString& model) {
    return filters.model == model;
}

PromptListFilters toggledModel(PromptListFilters filters, const QString& model) {
    if (isModelChecked(filters, model))
        filters.model.reset();
    else
        filters.model = model;
    return filters;
}

const QList<StatusFlag>& statusFlags() {
    static const QList<StatusFlag> flags{StatusFlag::favorites, StatusFlag::hasVariables, StatusFlag::shared,
                                         StatusFlag::drafts};
    return flags;
}

QString statusTitle(StatusFlag flag) {
    switch (flag) {
    case StatusFlag::favorites:
        return QStringLiteral("Favorites");
    case StatusFlag::hasVariables:
        return QStringLiteral("Has variables");
    case StatusFlag::shared:
        return QStringLiteral("Shared");
    case StatusFlag::drafts:
        return QStringLiteral("Drafts");
    }
    // Reached only by a value outside the enum. Without a default case, a compiler that checks
    // switches can point out a flag added later.
    return {};
}

QString statusSymbol(StatusFlag flag) {
    switch (flag) {
    case StatusFlag::favorites:
        return QStringLiteral("star");
    case StatusFlag::hasVariables:
        return QStringLiteral("curlybraces");
    case StatusFlag::shared:
        return QStringLiteral("link");
    case StatusFlag::drafts:
        return QStringLiteral("doc.badge.ellipsis");
    }
    return {};
}

namespace {
// The one mapping from flag to field, used for reading and for flipping. The reference points into
// `f`, so it must not outlive it.
bool& flagOf(PromptListFilters& f, StatusFlag flag) {
    switch (flag) {
    case StatusFlag::favorites:
        return f.favoritesOnly;
    case StatusFlag::hasVariables:
        return f.hasVariables;
    case StatusFlag::shared:
        return f.sharedOnly;
    case StatusFlag::drafts:
        // Leaves the switch for the return below, which gives every path a field to refer to.
        break;
    }
    return f.draftsOnly;
}
} // namespace

bool isOn(const PromptListFilters& filters, StatusFlag flag) {
    // flagOf needs a filter value it may change; the copy lets this reader use it on const
    // filters.
    PromptListFilters copy = filters;
    return flagOf(copy, flag);
}

PromptListFilters toggled(PromptListFilters filters, StatusFlag flag) {
    bool& f = flagOf(filters, flag);
    f = !f;
    return filters;
}

} // namespace cadrel::app::FilterPopoverModel
