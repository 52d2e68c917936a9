#pragma once

#include "app/library-model/LibraryScope.h"
#include "app/library-model/PromptListFilters.h"
#include "core/store/CachedCollection.h"
#include "core/store/CachedPrompt.h"

#include <QList>
#include <QString>

#include <optional>

namespace cadrel::app {

// The texts of the library window that are built from counts and state.
namespace LibraryTexts {

// "N prompt" / "N prompts" (list header).
QString promptCount(qint64 count);
// "N item" / "N items" (list footer).
QString itemCount(qint64 count);
// "N use" / "N uses" (row metadata).
QString useCount(qint64 count);
// "Untitled" for an empty title; anything else unchanged.
QString rowTitle(const QString& title);
// "Imported N prompt(s)".
QString importToast(qint64 count);

// What the user is asked before prompts are deleted.
struct DeleteQuestion {
    QString title;
    QString message;
    // The destructive button ("Move to Trash", "Delete").
    QString action;
    friend bool operator==(const DeleteQuestion&, const DeleteQuestion&) = default;
};
// A duplicate the current list does not show: where it is.
QString copyElsewhere(const QString& title);

// Moving these prompts (one or more) to the trash.
DeleteQuestion trashQuestion(const QList<core::CachedPromptPtr>& prompts);
// Deleting one prompt for good.
DeleteQuestion permanentDeleteQuestion(const core::CachedPrompt& prompt);

enum class SyncDot { yellow, pink, green, grey };
struct SyncStatus {
    SyncDot dot;
    QString text;
};
// The footer's sync status: waiting for the service wins over a running pull, which wins over a
// recorded error.
// waitingOnEarlierSend: a change whose answer was lost may still be under way at the service; the
// error it left is not shown meanwhile, since nothing is wrong yet.
SyncStatus syncStatus(bool isPulling, const std::optional<QString>& lastError, bool isOffline = false,
                      bool waitingOnEarlierSend = false);
QString syncButtonHelp(const std::optional<QString>& lastError, bool isOffline = false,
                       bool waitingOnEarlierSend = false);

// "N filter(s) active" while filters are active, else "Filter & sort prompts".
QString filterButtonHelp(const PromptListFilters& filters);
// "N filter(s) active".
QString activeFilters(qint64 count);

// The list column's toolbar: the selected collection's name (the scope's title when it is not
// among the collections) with "folder.fill", else the scope's title and icon.
QString toolbarTitle(LibraryScope scope, std::optional<qint64> collectionID,
                     const QList<core::CachedCollectionPtr>& liveCollections);
QString toolbarIcon(LibraryScope scope, std::optional<qint64> collectionID);

// Bulk bar.
QString bulkSelected(qint64 count);
QString bulkTagHeading(qint64 count);
// True when every selected prompt is archived (also when none is): the button then unarchives.
bool bulkAllArchived(const QList<core::CachedPromptPtr>& selected);
QString bulkArchiveTitle(const QList<core::CachedPromptPtr>& selected);
// Why Move to Trash is greyed for prompts that are in Recently Deleted already.
QString bulkAlreadyTrashed(qint64 count);

// Filter popover footer: "14 results", "2 active filters · 14 results".
QString popoverSummary(int activeFilterCount, qint64 resultCount);

} // namespace LibraryTexts

} // namespace cadrel::app
