/*
 * Builds the library window's wording and a few display choices, such as the sync dot's colour and
 * the toolbar icon, from the values passed in. Nothing is kept between calls, so a caller has to
 * ask again whenever a count, selection or sync state changes. Phrases with a counted noun share
 * one plural helper, and prompt titles put into a sentence first get the fallback for empty ones.
 * The footer status and the sync button's help are worked out separately but test offline, then
 * waiting, in the same order, so that they agree.
 */
#include "app/library/LibraryTexts.h"

#include <algorithm>

namespace cadrel::app::LibraryTexts {
namespace {

// Adds a plain "s" for every count but 1, so 0 gives "0 prompts". A noun with an irregular plural
// would come out wrong here.
QString counted(qint64 count, const char* noun) {
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
}

} // namespace

QString promptCount(qint64 count) {
    return counted(count, "prompt");
}
QString itemCount(qint64 count) {
    return counted(count, "item");
}
QString useCount(qint64 count) {
    return counted(count, "use");
}

QString rowTitle(const QString& title) {
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

QString copyElsewhere(const QString& title) {
    return QString::fromUtf8("Duplicated as \u201C%1\u201D, which is in All Prompts.").arg(rowTitle(title));
}

// One prompt is named by its title, while several are only counted: three give "Move 3 prompts to
// Trash?" and "You can restore them…".
DeleteQuestion trashQuestion(const QList<core::CachedPromptPtr>& prompts) {
    const QString restore = QStringLiteral("You can restore %1 from Trash for 30 days.");
    if (prompts.size() == 1)
        return {QString::fromUtf8("Move \u201C%1\u201D to Trash?").arg(rowTitle(prompts.first()->title())),
                restore.arg(QStringLiteral("it")), QStringLiteral("Move to Trash")};
    return {QStringLiteral("Move %1 to Trash?").arg(counted(prompts.size(), "prompt")),
            restore.arg(QStringLiteral("them")), QStringLiteral("Move to Trash")};
}

DeleteQuestion permanentDeleteQuestion(const core::CachedPrompt& prompt) {
    return {QString::fromUtf8("Delete \u201C%1\u201D permanently?").arg(rowTitle(prompt.title())),
            QStringLiteral("This can\u2019t be undone."), QStringLiteral("Delete")};
}

QString importToast(qint64 count) {
    return QStringLiteral("Imported ") + counted(count, "prompt");
}

// The first condition that holds wins, so offline hides all the others. An error counts as soon as
// the optional is set, even if its text is empty.
SyncStatus syncStatus(bool isPulling, const std::optional<QString>& lastError, bool isOffline,
                      bool waitingOnEarlierSend) {
    if (isOffline)
        return {SyncDot::grey, QStringLiteral("Offline")};
    if (waitingOnEarlierSend)
        return {SyncDot::yellow, QStringLiteral("Waiting for the service to confirm an earlier change…")};
    if (isPulling)
        return {SyncDot::yellow, QStringLiteral("Syncing…")};
    if (lastError)
        return {SyncDot::pink, QStringLiteral("Sync error")};
    return {SyncDot::green, QStringLiteral("Synced")};
}

QString syncButtonHelp(const std::optional<QString>& lastError, bool isOffline, bool waitingOnEarlierSend) {
    if (isOffline)
        return QStringLiteral("Offline: the service can't be reached. Your saved changes are kept and sent "
                              "when it is back. Click to try again now.");
    if (waitingOnEarlierSend)
        return QStringLiteral("The answer to an earlier change was lost, so the service may still be "
                              "applying it. Your changes are kept and sent as soon as it can no longer "
                              "be under way, without sending it twice.");
    // The recorded error's own text becomes the help, where the footer says only "Sync error".
    return lastError.value_or(QStringLiteral("Pull latest changes from the server"));
}

QString activeFilters(qint64 count) {
    return counted(count, "filter") + QStringLiteral(" active");
}

QString filterButtonHelp(const PromptListFilters& filters) {
    return filters.isActive() ? activeFilters(filters.activeCount())
                              : QStringLiteral("Filter & sort prompts");
}

// The collection is looked up by id among the live ones, so a selected collection that has gone
// from the list falls through to the scope's title.
QString toolbarTitle(LibraryScope scope, std::optional<qint64> collectionID,
                     const QList<core::CachedCollectionPtr>& liveCollections) {
    if (collectionID) {
        for (const core::CachedCollectionPtr& c : liveCollections) {
            if (c->id() == *collectionID)
                return c->name();
        }
    }
    return LibraryScopes::title(scope);
}

// Only the presence of an id matters here; the folder stays even when the title fell back to the
// scope's.
QString toolbarIcon(LibraryScope scope, std::optional<qint64> collectionID) {
    return collectionID ? QStringLiteral("folder.fill") : LibraryScopes::icon(scope);
}

QString bulkSelected(qint64 count) {
    return QStringLiteral("%1 selected").arg(count);
}

QString bulkAlreadyTrashed(qint64 count) {
    return count == 1 ? QStringLiteral("This prompt is already in Recently Deleted.")
                      : QStringLiteral("These prompts are already in Recently Deleted.");
}

QString bulkTagHeading(qint64 count) {
    return QStringLiteral("Add tag to ") + counted(count, "prompt");
}

bool bulkAllArchived(const QList<core::CachedPromptPtr>& selected) {
    return std::all_of(selected.cbegin(), selected.cend(),
                       [](const core::CachedPromptPtr& p) { return p->archived(); });
}

QString bulkArchiveTitle(const QList<core::CachedPromptPtr>& selected) {
    return bulkAllArchived(selected) ? QStringLiteral("Unarchive") : QStringLiteral("Archive");
}

// The filter part is left out at zero: 0 and 1 give "1 result", while 1 and 0 give "1 active
// filter · 0 results".
QString popoverSummary(int activeFilterCount, qint64 resultCount) {
    const QString results = counted(resultCount, "result");
    if (activeFilterCount == 0)
        return results;
    return counted(activeFilterCount, "active filter") + QStringLiteral(" · ") + results;
}

} // namespace cadrel::app::LibraryTexts
