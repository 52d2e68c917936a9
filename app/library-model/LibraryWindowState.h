#pragma once

#include "app/library-model/LibraryScope.h"
#include "app/library-model/LibrarySection.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/NewPromptSeed.h"
#include "app/library-model/PromptListFilters.h"
#include "app/library-model/PromptSort.h"
#include "app/library-model/VisiblePromptPipeline.h"
#include "core/store/CachedPrompt.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <optional>
#include <vector>

namespace cadrel::app {

class LibraryIndex;

// Everything the library window remembers while it is open (selection, section, search, filters,
// sort, bulk selection, sheets, markers, collection memberships) and the visible prompt list
// derived from it and the cache. The list is computed at most once per change of the state or the
// cache, however many views read it.
class LibraryWindowState : public QObject {
    Q_OBJECT

public:
    // The parts of the state a change touched, each with its signal.
    enum class Change {
        none = 0,
        selection = 1,
        section = 2,
        sheets = 4,
        listInputs = 8,
        markers = 16,
        bulk = 32,
    };
    Q_DECLARE_FLAGS(Changes, Change)

    explicit LibraryWindowState(LibraryIndex* queries, QObject* parent = nullptr);

    LibraryIndex* queries() const { return m_queries; }

    LibraryScope selectedScope() const { return m_inputs.scope; }
    void setSelectedScope(LibraryScope scope);
    std::optional<qint64> selectedCollectionID() const { return m_inputs.collectionID; }
    // Selecting a collection shows the prompts section with the scope reset to all and asks for
    // the collection's members (collectionSelected); clearing it changes nothing else.
    void setSelectedCollectionID(std::optional<qint64> id);
    std::optional<qint64> selectedPromptID() const { return m_selectedPromptID; }
    // Any change of the selection leaves the edit form.
    void setSelectedPromptID(std::optional<qint64> id);
    // The user picked the prompt in the list: the detail column is to show it, in place of a new
    // prompt's form too.
    void pickPrompt(qint64 id);
    LibrarySection section() const { return m_section; }
    void setSection(LibrarySection section);
    bool creatingNewPrompt() const { return m_creatingNewPrompt; }
    // On: a new prompt's form (a blank one unless a seed was given). Off: the form's seed goes.
    void setCreatingNewPrompt(bool creating);
    // What the new prompt's form starts with while the window creates one.
    const NewPromptSeed& newPromptSeed() const { return m_newPromptSeed; }
    // A template was chosen: the same form New Prompt starts, filled from it (in place of a form
    // already shown, which asks first when it holds typed text).
    void startNewPrompt(const NewPromptSeed& seed);
    std::optional<qint64> editingPromptID() const { return m_editingPromptID; }
    void setEditingPromptID(std::optional<qint64> id);

    const QString& searchQuery() const { return m_inputs.searchQuery; }
    void setSearchQuery(const QString& query);
    const PromptListFilters& listFilters() const { return m_inputs.filters; }
    void setListFilters(const PromptListFilters& filters);
    PromptSort listSort() const { return m_inputs.sort; }
    void setListSort(PromptSort sort);

    bool isShowing(LibrarySheet sheet) const { return m_sheets.contains(sheet); }
    void setShowing(LibrarySheet sheet, bool showing);
    bool showingFilterPopover() const { return m_showingFilterPopover; }
    void setShowingFilterPopover(bool showing);

    const std::optional<QString>& importToast() const { return m_importToast; }
    // A report the user must read (an import's counts and failures) stays until dismissed.
    // `details`: the technical text behind its failures, shown only when asked for.
    void setImportToast(std::optional<QString> text, bool untilDismissed = false, QString details = {});
    bool importToastUntilDismissed() const { return m_importToastUntilDismissed; }
    const QString& importToastDetails() const { return m_importToastDetails; }
    std::optional<qint64> copiedPromptID() const { return m_copiedPromptID; }
    void markCopied(qint64 promptId);
    // Clears the copied marker only if it still belongs to this prompt.
    void resetCopiedMarker(qint64 promptId);

    bool bulkMode() const { return m_bulkMode; }
    const QSet<qint64>& bulkSelection() const { return m_bulkSelection; }
    void setBulkSelection(const QSet<qint64>& ids);
    // On: bulk mode, selection kept. Off: the selection is emptied first.
    void toggleBulkMode();
    const QString& bulkTagDraft() const { return m_bulkTagDraft; }
    void setBulkTagDraft(const QString& text);
    bool showingBulkTagPopover() const { return m_showingBulkTagPopover; }
    void setShowingBulkTagPopover(bool showing);

    const QHash<qint64, QList<qint64>>& promptIDsForCollection() const {
        return m_inputs.promptIDsForCollection;
    }
    bool hasCollectionMembers(qint64 collectionId) const {
        return m_inputs.promptIDsForCollection.contains(collectionId);
    }
    void setCollectionMembers(qint64 collectionId, const QList<qint64>& promptIds);

    // What decides the detail column's content: the section, the selection, the form shown, and the
    // list inputs that decide whether the selected prompt is listed.
    struct DetailPlace {
        LibrarySection section = LibrarySection::prompts;
        std::optional<qint64> selectedPromptID;
        std::optional<qint64> editingPromptID;
        bool creatingNewPrompt = false;
        NewPromptSeed newPromptSeed;
        LibraryScope scope = LibraryScope::all;
        std::optional<qint64> collectionID;
        QString searchQuery;
        PromptListFilters filters;
        bool operator==(const DetailPlace&) const = default;
    };
    DetailPlace detailPlace() const;
    // Puts the window back where it was (a form the user kept editing stays in view), in one change.
    void returnTo(const DetailPlace& place);

    // Window-level transitions.
    void openPlayground();
    void tagTapped(const QString& tag);
    // The new-prompt form saved: the form ends and the prompt is shown as promptMade says.
    void newPromptSaved(qint64 promptId);
    // Every way the window makes a prompt ends here (a form, a template, Create with AI, a
    // duplicate): the prompt is selected, and the smart list, the search and the filters give way
    // where they would hide it. A new-prompt form in progress stays.
    void promptMade(qint64 promptId);
    void newPromptCancelled();
    void clearFiltersAndSearch();

    // The prompts the list shows, in order.
    const QList<core::CachedPromptPtr>& visiblePrompts();
    // The same prompts with their index entries (valid until the next store save).
    const QList<IndexedPrompt>& visibleRows() {
        computeVisibleRows();
        return m_visibleRows;
    }
    // The selected prompt when the list shows it.
    core::CachedPromptPtr selectedVisiblePrompt();
    // The visible prompts whose ids are in the bulk selection, in list order.
    QList<core::CachedPromptPtr> bulkSelectedPrompts();
    // Differs after any save of a prompt since it was last read: while it stays the same, every
    // prompt keeps its index entry, so a new list holds no changed prompt.
    quint64 cacheGeneration() const { return m_cacheGeneration; }
    // How often the list was computed (for tests and the benchmark).
    int pipelineRuns() const { return m_pipelineRuns; }
    // The prompts whose rows the last computation of the list moved, took out or put in, when it
    // only re-placed saved prompts; empty after a full computation.
    const QList<const core::CachedPrompt*>& replacedPrompts() const { return m_replaced; }
    // How many of those followed saves by re-placing only the saved prompts (for tests).
    int inPlaceRuns() const { return m_inPlaceRuns; }

signals:
    // Any change of the state (or of the list through the cache). Views listen to the finer signals
    // below for what they show.
    void changed();
    // The list's prompts may differ (inputs or cache).
    void visiblePromptsChanged();
    // The selected prompt, creating a new prompt, the edit form.
    void selectionChanged();
    void sectionChanged();
    // Which sheets (and the filter popover) are showing.
    void sheetsChanged();
    // Scope, collection (and its members), search, filters, sort.
    void listInputsChanged();
    // The copied marker and the import toast.
    void markersChanged();
    // Bulk mode, bulk selection and the bulk tag draft and popover.
    void bulkChanged();
    void collectionSelected(qint64 collectionId);

private:
    // Selects the prompt; an edit of another one ends with it. Whether the selection changed.
    bool select(std::optional<qint64> id);
    bool revealHiddenSelection();
    void touch(Changes changes, bool affectsList);
    void forgetLists();
    void computeVisibleRows();
    // The visible rows for the inputs when they are not those of the last list: from a list kept
    // earlier that they narrow, or from the base set.
    QList<IndexedPrompt> rowsFromEarlierLists(VisiblePromptPipeline& pipeline);
    void promptsChanged(const QSet<qint64>& ids, bool all);
    // Re-places the prompts a save changed in the kept lists; true when the visible list is then
    // current for the inputs.
    bool replaceChanged();

    LibraryIndex* m_queries;
    PipelineInputs m_inputs;
    std::optional<qint64> m_selectedPromptID;
    LibrarySection m_section = LibrarySection::prompts;
    bool m_creatingNewPrompt = false;
    NewPromptSeed m_newPromptSeed;
    std::optional<qint64> m_editingPromptID;
    QSet<LibrarySheet> m_sheets;
    bool m_showingFilterPopover = false;
    std::optional<QString> m_importToast;
    bool m_importToastUntilDismissed = false;
    QString m_importToastDetails;
    std::optional<qint64> m_copiedPromptID;
    bool m_bulkMode = false;
    QSet<qint64> m_bulkSelection;
    QString m_bulkTagDraft;
    bool m_showingBulkTagPopover = false;

    QList<core::CachedPromptPtr> m_visible;
    bool m_visibleStale = true;
    bool m_visiblePromptsStale = true;
    // The last list with the inputs and cache it came from: typing more narrows it in place.
    QList<IndexedPrompt> m_visibleRows;
    std::optional<PipelineInputs> m_visibleInputs;
    // Where each visible row matched the search, when known (see VisiblePromptPipeline::refine).
    VisiblePromptPipeline::MatchPositions m_visibleMatchedAt;
    // The lists the visible list narrowed, widest first, each kept with its inputs while no save
    // came since (cacheGeneration()): a backspace goes back to one instead of searching again.
    struct EarlierList {
        PipelineInputs inputs;
        QList<IndexedPrompt> rows;
        VisiblePromptPipeline::MatchPositions matchedAt;
    };
    std::vector<EarlierList> m_earlierLists;
    quint64 m_earlierListsGeneration = 0;
    // The scope's prompts in the list's order, before the search and filters, with the inputs they
    // came from.
    QList<IndexedPrompt> m_baseRows;
    std::optional<PipelineInputs> m_baseInputs;
    // The kept lists may hold rows of saved prompts not yet named (a save was seen, its ids not).
    bool m_rowsUnsure = false;
    // Prompts saved since the kept lists were made, to re-place before they are read.
    QSet<qint64> m_replace;
    int m_pipelineRuns = 0;
    quint64 m_cacheGeneration = 0;
    int m_inPlaceRuns = 0;
    QList<const core::CachedPrompt*> m_replaced;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LibraryWindowState::Changes)

} // namespace cadrel::app
