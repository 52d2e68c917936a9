#pragma once

#include "app/library-model/LibraryScope.h"
#include "app/library-model/PromptListFilters.h"

#include <QString>

#include <functional>
#include <optional>

namespace cadrel::app {

// What the prompt list column shows in place of an empty list. The callbacks are the host's;
// the view only calls them.
struct LibraryEmptyState {
    enum class Kind {
        firstRunSignedIn,
        emptyCollection,
        noFilterResults,
        offlineNoCache,
        syncError,
        scopeEmpty,
        loading
    };
    using Callback = std::function<void()>;

    Kind kind = Kind::loading;
    QString name;                           // emptyCollection
    QString query;                          // noFilterResults
    qint64 activeFilterCount = 0;           // noFilterResults
    QString message;                        // syncError
    LibraryScope scope = LibraryScope::all; // scopeEmpty
    QString quickPanelKey;                  // firstRunSignedIn; empty: the key the panel starts with
    Callback onCreate;                      // firstRunSignedIn, emptyCollection
    Callback onImport;                      // firstRunSignedIn
    Callback onTemplates;                   // firstRunSignedIn
    Callback onGenerate;                    // firstRunSignedIn: "Generate with AI"
    Callback onReset;                       // noFilterResults
    Callback onRetry;                       // offlineNoCache, syncError
    Callback onCopyDiagnostics;             // syncError

    // How the library window picks the state for an empty list (first match wins): with no search
    // and no filter, a pull into an empty cache shows loading, an error with an empty cache the
    // sync error, a non-empty cache the scope's text, an empty one the welcome screen; otherwise
    // the no-results state.
    static LibraryEmptyState choose(const QString& searchQuery, const PromptListFilters& filters,
                                    bool isPulling, const std::optional<QString>& lastError,
                                    bool cacheHasLivePrompts, LibraryScope scope);

    // The icon, title, message and action title of the states drawn as a message panel
    // (emptyCollection, offlineNoCache, scopeEmpty).
    struct Panel {
        QString icon;
        QString title;
        QString message;
        std::optional<QString> actionTitle;
    };
    std::optional<Panel> panel() const;
    static Panel scopePanel(LibraryScope scope);

    // noFilterResults: "No matches for “query”" or "No prompts match your filters".
    QString noResultsTitle() const;
    // noFilterResults: "N filter(s) active", absent with no active filter.
    std::optional<QString> activeFilterLine() const;
};

} // namespace cadrel::app
