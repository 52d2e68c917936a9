/*
 * Gives each list order its raw text, label and symbol name, and finds an order again from its raw
 * text by searching the same table of cases.
 */
#include "app/library-model/PromptSort.h"

namespace cadrel::app::PromptSorts {

const QList<PromptSort>& allCases() {
    // Built on the first call and kept until exit, so the returned reference stays valid. A new
    // order must be added here too, or fromRawValue never finds it.
    static const QList<PromptSort> cases{PromptSort::newest, PromptSort::oldest, PromptSort::mostCopied,
                                         PromptSort::recentlyUsed, PromptSort::alphabetical};
    return cases;
}

QString rawValue(PromptSort sort) {
    switch (sort) {
    case PromptSort::newest:
        return QStringLiteral("newest");
    case PromptSort::oldest:
        return QStringLiteral("oldest");
    case PromptSort::mostCopied:
        return QStringLiteral("mostCopied");
    case PromptSort::recentlyUsed:
        return QStringLiteral("recentlyUsed");
    case PromptSort::alphabetical:
        return QStringLiteral("alphabetical");
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer.
    return {};
}

// Compares against rawValue for each case, so the two directions cannot disagree: "oldest" matches
// on the second pass, while "Oldest" matches nothing and gives nullopt.
std::optional<PromptSort> fromRawValue(const QString& raw) {
    for (PromptSort sort : allCases()) {
        if (rawValue(sort) == raw)
            return sort;
    }
    return std::nullopt;
}

QString label(PromptSort sort) {
    switch (sort) {
    case PromptSort::newest:
        return QStringLiteral("Newest first");
    case PromptSort::oldest:
        return QStringLiteral("Oldest first");
    case PromptSort::mostCopied:
        return QStringLiteral("Most copied");
    case PromptSort::recentlyUsed:
        return QStringLiteral("Recently used");
    case PromptSort::alphabetical:
        return QStringLiteral("Alphabetical");
    }
    return {};
}

QString sfSymbol(PromptSort sort) {
    switch (sort) {
    case PromptSort::newest:
        return QStringLiteral("arrow.down.circle");
    case PromptSort::oldest:
        return QStringLiteral("arrow.up.circle");
    case PromptSort::mostCopied:
        return QStringLiteral("doc.on.doc");
    case PromptSort::recentlyUsed:
        return QStringLiteral("clock.arrow.circlepath");
    case PromptSort::alphabetical:
        return QStringLiteral("textformat.abc");
    }
    return {};
}

} // namespace cadrel::app::PromptSorts
