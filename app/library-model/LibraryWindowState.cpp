/*
 * Holds what the library window shows, and works out its prompt list only when it is asked for. A
 * setter stores its value and calls touch, which marks the list stale if it is affected and sends
 * the signals; a reader then reaches computeVisibleRows. That run re-places just the saved prompts
 * if it can, else narrows a list kept from before, else filters the ordered base set. Saves arrive
 * as promptsStale and promptsChanged, and m_cacheGeneration tells lists made before a save from
 * those made after it.
 */
#include "app/library-model/LibraryWindowState.h"

#include "app/common/LibraryIndex.h"
#include "app/library-model/LibrarySearch.h"

#include <utility>

namespace cadrel::app {

LibraryWindowState::LibraryWindowState(LibraryIndex* queries, QObject* parent)
    : QObject(parent), m_queries(queries) {
    // Without queries the object still keeps its state and sends its signals; the list is then
    // empty.
    if (!m_queries)
        return;
    // Readers see every save at once; views rebuild when the queries say so.
    connect(m_queries, &LibraryIndex::promptsStale, this, [this] {
        // Rows of the saved prompts point at dropped index entries; which ones is told later.
        m_rowsUnsure = true;
        // No signal goes out here: a reader who asks before promptsChanged gets a full run, while
        // views wait for that signal.
        m_visibleStale = true;
        ++m_cacheGeneration;
    });
    connect(m_queries, &LibraryIndex::promptsChanged, this,
            [this](const LibraryIndex::Changes& changes) { promptsChanged(changes.ids, changes.all); });
}

namespace {
// Past this many saved prompts, one full run costs less than re-placing each.
constexpr qsizetype kMaxReplaced = 64;
// The longest run of narrowing lists kept for going back (about one per typed character).
constexpr size_t kEarlierListsKept = 32;
} // namespace

// Drops every kept list together with the ids waiting to be re-placed, since a full run reads all
// rows anew. It does not mark the list stale; that is left to the caller.
void LibraryWindowState::forgetLists() {
    m_visibleInputs.reset();
    m_visibleRows.clear();
    m_visibleMatchedAt.clear();
    m_earlierLists.clear();
    m_baseInputs.reset();
    m_baseRows.clear();
    m_replace.clear();
    m_rowsUnsure = false;
}

void LibraryWindowState::promptsChanged(const QSet<qint64>& ids, bool all) {
    ++m_cacheGeneration;
    // Ids add up over several saves until the next run. With 60 waiting, 4 more make 64 and are
    // still re-placed one by one; 5 more make 65 and drop the lists. An id in both sets counts
    // twice here, which at worst brings the full run earlier.
    if (all || m_replace.size() + ids.size() > kMaxReplaced) {
        forgetLists();
    } else {
        // The ids are now known, so the kept rows can be put right one by one and need not be
        // dropped as a whole.
        m_replace.unite(ids);
        m_rowsUnsure = false;
    }
    touch(Change::none, true);
}

// Brings the base list and the visible list up to date for the saved prompts. Returns true only
// when m_visibleRows is then the finished list for the current inputs; on false the caller has to
// build it. Needs m_queries to be set.
bool LibraryWindowState::replaceChanged() {
    // A read came between promptsStale and promptsChanged, so it is not known which rows are out
    // of date, and none of them can be kept.
    if (m_rowsUnsure)
        forgetLists();
    if (m_replace.isEmpty())
        return false;
    QList<VisiblePromptPipeline::CurrentRow> current;
    // An id without a row any more adds nothing to `current`, but stays in m_replace, which is
    // passed along with it.
    for (qint64 id : std::as_const(m_replace)) {
        if (const auto row = m_queries->rowById(id))
            current.append({row->first, row->second});
    }
    VisiblePromptPipeline pipeline(m_queries->index());
    // The base is updated under the inputs it was made for. If scope or order has moved on,
    // clearing m_baseInputs is enough: the next full run then sorts a new base and does not read
    // the old rows.
    if (m_baseInputs && VisiblePromptPipeline::sameBase(*m_baseInputs, m_inputs))
        pipeline.replace(m_baseRows, m_replace, current, *m_baseInputs, false);
    else
        m_baseInputs.reset();
    const bool visibleCurrent =
        m_visibleInputs && VisiblePromptPipeline::sameBase(*m_visibleInputs, m_inputs) &&
        m_visibleInputs->searchQuery == m_inputs.searchQuery && m_visibleInputs->filters == m_inputs.filters;
    // Rows re-placed in the visible list leave its match positions behind.
    m_visibleMatchedAt.clear();
    if (visibleCurrent)
        m_replaced = pipeline.replace(m_visibleRows, m_replace, current, m_inputs, true);
    else
        m_visibleInputs.reset();
    // Safe to forget even when returning false: each list was either updated above or had its
    // inputs cleared, so no later run starts from old rows.
    m_replace.clear();
    return visibleCurrent;
}

// The single place where changes are announced. Callers set all their fields first and call this
// once with the flags combined, so listeners do not see a half-made change. changed() comes last
// and goes out for every call, even with Change::none.
void LibraryWindowState::touch(Changes changes, bool affectsList) {
    if (affectsList) {
        // Set before the signal, because a listener may ask for the list right inside its slot.
        m_visibleStale = true;
        emit visiblePromptsChanged();
    }
    if (changes & Change::selection)
        emit selectionChanged();
    if (changes & Change::section)
        emit sectionChanged();
    if (changes & Change::sheets)
        emit sheetsChanged();
    if (changes & Change::listInputs)
        emit listInputsChanged();
    if (changes & Change::markers)
        emit markersChanged();
    if (changes & Change::bulk)
        emit bulkChanged();
    emit changed();
}

void LibraryWindowState::setSelectedScope(LibraryScope scope) {
    if (m_inputs.scope == scope)
        return;
    m_inputs.scope = scope;
    touch(Change::listInputs, true);
}

void LibraryWindowState::setSelectedCollectionID(std::optional<qint64> id) {
    if (m_inputs.collectionID == id)
        return;
    m_inputs.collectionID = id;
    Changes changes = Change::listInputs;
    // Choosing a collection also leads back to the prompts section and the "all" scope; clearing
    // it leaves both as they are.
    if (id) {
        if (m_section != LibrarySection::prompts)
            changes |= Change::section;
        m_section = LibrarySection::prompts;
        m_inputs.scope = LibraryScope::all;
    }
    touch(changes, true);
    // Sent after touch, so listeners find the new state in place. `id` is this method's own copy
    // and holds even if a slot has changed the selection.
    if (id)
        emit collectionSelected(*id);
}

// Changes the selection without a signal; the caller announces it if this returns true. Another
// prompt ends the edit in progress, while choosing the same one again keeps it.
bool LibraryWindowState::select(std::optional<qint64> id) {
    if (m_selectedPromptID == id)
        return false;
    m_selectedPromptID = id;
    m_editingPromptID.reset();
    return true;
}

void LibraryWindowState::setSelectedPromptID(std::optional<qint64> id) {
    if (select(id))
        touch(Change::selection, false);
}

void LibraryWindowState::pickPrompt(qint64 id) {
    const bool wasCreating = std::exchange(m_creatingNewPrompt, false);
    m_newPromptSeed = NewPromptSeed::blank();
    // select has to stand first: with wasCreating in front, a true value would skip it and the
    // prompt would not be selected. wasCreating counts too, since picking the prompt already
    // selected still closes the new-prompt form.
    if (select(id) || wasCreating)
        touch(Change::selection, false);
}

void LibraryWindowState::setSection(LibrarySection section) {
    if (m_section == section)
        return;
    m_section = section;
    touch(Change::section, false);
}

void LibraryWindowState::setCreatingNewPrompt(bool creating) {
    if (m_creatingNewPrompt == creating)
        return;
    m_creatingNewPrompt = creating;
    // A template's values last only as long as its form: the next New Prompt starts blank.
    if (!creating)
        m_newPromptSeed = NewPromptSeed::blank();
    touch(Change::selection, false);
}

void LibraryWindowState::startNewPrompt(const NewPromptSeed& seed) {
    // An open form with another seed is not skipped: the new seed replaces the old one and
    // listeners are told.
    if (m_creatingNewPrompt && m_newPromptSeed == seed)
        return;
    m_creatingNewPrompt = true;
    m_newPromptSeed = seed;
    touch(Change::selection, false);
}

void LibraryWindowState::setEditingPromptID(std::optional<qint64> id) {
    if (m_editingPromptID == id)
        return;
    m_editingPromptID = id;
    touch(Change::selection, false);
}

void LibraryWindowState::setSearchQuery(const QString& query) {
    if (m_inputs.searchQuery == query)
        return;
    m_inputs.searchQuery = query;
    touch(Change::listInputs, true);
}

void LibraryWindowState::setListFilters(const PromptListFilters& filters) {
    if (m_inputs.filters == filters)
        return;
    m_inputs.filters = filters;
    touch(Change::listInputs, true);
}

void LibraryWindowState::setListSort(PromptSort sort) {
    if (m_inputs.sort == sort)
        return;
    m_inputs.sort = sort;
    touch(Change::listInputs, true);
}

void LibraryWindowState::setShowing(LibrarySheet sheet, bool showing) {
    if (isShowing(sheet) == showing)
        return;
    if (showing)
        m_sheets.insert(sheet);
    else
        m_sheets.remove(sheet);
    touch(Change::sheets, false);
}

void LibraryWindowState::setShowingFilterPopover(bool showing) {
    if (m_showingFilterPopover == showing)
        return;
    m_showingFilterPopover = showing;
    touch(Change::sheets, false);
}

void LibraryWindowState::setImportToast(std::optional<QString> text, bool untilDismissed, QString details) {
    // Without a text the flag and the details mean nothing, so both are cleared before the
    // comparison. Clearing a toast twice then compares equal and sends no second signal.
    untilDismissed = untilDismissed && text;
    if (!text)
        details.clear();
    if (m_importToast == text && m_importToastUntilDismissed == untilDismissed &&
        m_importToastDetails == details)
        return;
    m_importToast = std::move(text);
    m_importToastUntilDismissed = untilDismissed;
    m_importToastDetails = std::move(details);
    touch(Change::markers, false);
}

void LibraryWindowState::markCopied(qint64 promptId) {
    if (m_copiedPromptID == promptId)
        return;
    m_copiedPromptID = promptId;
    touch(Change::markers, false);
}

void LibraryWindowState::resetCopiedMarker(qint64 promptId) {
    // The id guards against a late reset: if prompt 3 was copied and then prompt 5, the reset for
    // 3 leaves the marker on 5.
    if (m_copiedPromptID != promptId)
        return;
    m_copiedPromptID.reset();
    touch(Change::markers, false);
}

void LibraryWindowState::setBulkSelection(const QSet<qint64>& ids) {
    if (m_bulkSelection == ids)
        return;
    m_bulkSelection = ids;
    touch(Change::bulk, false);
}

void LibraryWindowState::toggleBulkMode() {
    if (m_bulkMode) {
        m_bulkSelection.clear();
        m_bulkMode = false;
    } else {
        m_bulkMode = true;
    }
    touch(Change::bulk, false);
}

void LibraryWindowState::setBulkTagDraft(const QString& text) {
    if (m_bulkTagDraft == text)
        return;
    m_bulkTagDraft = text;
    touch(Change::bulk, false);
}

void LibraryWindowState::setShowingBulkTagPopover(bool showing) {
    if (m_showingBulkTagPopover == showing)
        return;
    m_showingBulkTagPopover = showing;
    touch(Change::bulk, false);
}

void LibraryWindowState::setCollectionMembers(qint64 collectionId, const QList<qint64>& promptIds) {
    m_inputs.promptIDsForCollection.insert(collectionId, promptIds);
    // Members of a collection that is not the chosen one are stored and announced, but do not make
    // the list stale.
    touch(Change::listInputs, m_inputs.collectionID == collectionId);
}

LibraryWindowState::DetailPlace LibraryWindowState::detailPlace() const {
    return {m_section,      m_selectedPromptID,    m_editingPromptID,    m_creatingNewPrompt, m_newPromptSeed,
            m_inputs.scope, m_inputs.collectionID, m_inputs.searchQuery, m_inputs.filters};
}

// Compares first to collect the flags, then restores all fields, then announces once. The sort and
// the bulk selection are not part of a place and stay as they are.
void LibraryWindowState::returnTo(const DetailPlace& place) {
    const DetailPlace now = detailPlace();
    if (now == place)
        return;
    Changes changes = Change::none;
    if (now.section != place.section)
        changes |= Change::section;
    if (now.selectedPromptID != place.selectedPromptID || now.editingPromptID != place.editingPromptID ||
        now.creatingNewPrompt != place.creatingNewPrompt || now.newPromptSeed != place.newPromptSeed)
        changes |= Change::selection;
    const bool listInputs = now.scope != place.scope || now.collectionID != place.collectionID ||
                            now.searchQuery != place.searchQuery || now.filters != place.filters;
    if (listInputs)
        changes |= Change::listInputs;
    // Fields are set directly, because the setters have side effects: select would clear the
    // editing id, and setSelectedCollectionID would force the section and the scope.
    m_section = place.section;
    m_selectedPromptID = place.selectedPromptID;
    m_editingPromptID = place.editingPromptID;
    m_creatingNewPrompt = place.creatingNewPrompt;
    m_newPromptSeed = place.newPromptSeed;
    m_inputs.scope = place.scope;
    m_inputs.collectionID = place.collectionID;
    m_inputs.searchQuery = place.searchQuery;
    m_inputs.filters = place.filters;
    touch(changes, listInputs);
}

void LibraryWindowState::openPlayground() {
    m_section = LibrarySection::playground;
    const bool hadCollection = m_inputs.collectionID.has_value();
    m_inputs.collectionID.reset();
    // Only a dropped collection changes the list; the section is announced even if the playground
    // was already open.
    touch(Changes(Change::section) | (hadCollection ? Change::listInputs : Change::none), hadCollection);
}

void LibraryWindowState::tagTapped(const QString& tag) {
    m_section = LibrarySection::prompts;
    m_inputs.collectionID.reset();
    // With "#work" active, a tap on "work" clears the search; from any other text it becomes
    // "#work". Scope and filters stay, so they still narrow the result.
    m_inputs.searchQuery = LibrarySearch::searchAfterTagTap(tag, m_inputs.searchQuery);
    touch(Changes(Change::section) | Change::listInputs, true);
}

void LibraryWindowState::newPromptSaved(qint64 promptId) {
    // Set directly and not through setCreatingNewPrompt, so that closing the form and selecting
    // the prompt reach listeners as one change.
    m_creatingNewPrompt = false;
    m_newPromptSeed = NewPromptSeed::blank();
    promptMade(promptId);
}

void LibraryWindowState::promptMade(qint64 promptId) {
    // Has to be read before the scope is overwritten. A chosen collection is kept, and the scope
    // is then left alone.
    const bool scopeChanges = !m_inputs.collectionID && m_inputs.scope != LibraryScope::all;
    if (!m_inputs.collectionID)
        m_inputs.scope = LibraryScope::all;
    select(promptId);
    // Runs after the scope and the selection are set, because it tests the new prompt against the
    // list they lead to.
    const bool revealed = revealHiddenSelection();
    touch(Changes(Change::selection) | (scopeChanges || revealed ? Change::listInputs : Change::none),
          scopeChanges || revealed);
}

// A prompt just saved that the search or the filters hide would leave the detail column empty, as
// if the prompt had vanished: they give way so the saved prompt stays in view.
bool LibraryWindowState::revealHiddenSelection() {
    const bool narrowed = !m_inputs.searchQuery.isEmpty() || m_inputs.filters.isActive();
    // A prompt the queries have no row for is not hidden by the search, so clearing the search
    // would not bring it into view.
    if (!narrowed || !m_selectedPromptID || !m_queries || !m_queries->rowById(*m_selectedPromptID))
        return false;
    // The scope may have changed without a touch yet; without this line the check would read the
    // list of the old scope.
    m_visibleStale = true;
    if (selectedVisiblePrompt())
        return false;
    m_inputs.searchQuery.clear();
    m_inputs.filters.reset();
    // The check above built the list for the narrowed inputs and marked it current; the cleared
    // ones need another run.
    m_visibleStale = true;
    return true;
}

void LibraryWindowState::newPromptCancelled() {
    setCreatingNewPrompt(false);
}

void LibraryWindowState::clearFiltersAndSearch() {
    m_inputs.filters = PromptListFilters();
    m_inputs.searchQuery.clear();
    touch(Change::listInputs, true);
}

// Two steps, each done only when needed: first the rows, then the plain prompts taken from them.
// The reference is to a member that a later call refills after a change, so copy the list to keep
// it.
const QList<core::CachedPromptPtr>& LibraryWindowState::visiblePrompts() {
    computeVisibleRows();
    if (m_visiblePromptsStale) {
        m_visible.clear();
        m_visible.reserve(m_visibleRows.size());
        for (const IndexedPrompt& row : std::as_const(m_visibleRows))
            m_visible.append(row.prompt);
        m_visiblePromptsStale = false;
    }
    return m_visible;
}

void LibraryWindowState::computeVisibleRows() {
    if (m_visibleStale) {
        // Searched texts must all be folded before the first search runs.
        if (m_queries && !m_inputs.searchQuery.isEmpty())
            m_queries->awaitFoldedTexts();
        // Emptied on every run, so after it m_replaced holds something only if the saved prompts
        // were re-placed in the visible list.
        m_replaced.clear();
        if (m_queries && replaceChanged()) {
            // Only the saved prompts moved.
            ++m_inPlaceRuns;
        } else if (m_queries) {
            VisiblePromptPipeline pipeline(m_queries->index());
            m_visibleRows = rowsFromEarlierLists(pipeline);
            // Must follow the call above, which compares the new inputs with those of the run
            // before.
            m_visibleInputs = m_inputs;
        } else {
            m_visibleRows.clear();
            m_visibleMatchedAt.clear();
        }
        // The prompts alone are listed again only when asked for.
        m_visiblePromptsStale = true;
        m_visibleStale = false;
        ++m_pipelineRuns;
    }
}

// Tries the cheapest source first: the visible list as it is, the visible list narrowed, a kept
// earlier list, then the base set. Typing "ca" and then "cat" keeps the "ca" list and narrows it;
// a backspace takes the "ca" list back without a new search.
QList<IndexedPrompt> LibraryWindowState::rowsFromEarlierLists(VisiblePromptPipeline& pipeline) {
    // Earlier lists are not corrected after a save, so one save makes them all unusable. The
    // visible list may still serve, as replaceChanged has updated it or cleared its inputs.
    const bool noSaveSince = m_earlierListsGeneration == m_cacheGeneration;
    if (!noSaveSince) {
        m_earlierLists.clear();
        m_earlierListsGeneration = m_cacheGeneration;
    }
    // Narrows an earlier list; a search typed further looks in each row from where it matched.
    const auto refineFrom = [&](const EarlierList& earlier) {
        // Gathered apart from earlier.matchedAt, which has to stay as it is for a later step back
        // to that list.
        VisiblePromptPipeline::MatchPositions matchedAt;
        const bool resume = VisiblePromptPipeline::extendsText(earlier.inputs, m_inputs);
        QList<IndexedPrompt> rows =
            pipeline.refine(earlier.rows, m_inputs, resume ? &earlier.matchedAt : nullptr, &matchedAt);
        m_visibleMatchedAt = std::move(matchedAt);
        return rows;
    };
    if (m_visibleInputs) {
        // A subset of an ordered list keeps its order: narrowing needs no new sort. A search that
        // differs only in spaces (a word's trailing space) keeps the list as it is.
        if (noSaveSince && VisiblePromptPipeline::sameList(*m_visibleInputs, m_inputs))
            return m_visibleRows;
        if (VisiblePromptPipeline::narrows(*m_visibleInputs, m_inputs)) {
            if (!noSaveSince)
                m_visibleMatchedAt.clear();
            // The exchange moves rows and positions out and leaves both members empty; the caller
            // fills m_visibleRows again from the return value.
            m_earlierLists.push_back(
                {*m_visibleInputs, std::exchange(m_visibleRows, {}), std::exchange(m_visibleMatchedAt, {})});
            // The 33rd list pushes out the oldest. Going back further than the kept lists ends at
            // the base set, which costs more but gives the same rows.
            if (m_earlierLists.size() > kEarlierListsKept)
                m_earlierLists.erase(m_earlierLists.begin());
            return refineFrom(m_earlierLists.back());
        }
    }
    // Wider again (a backspace): the last earlier list the inputs narrow, if still kept.
    while (!m_earlierLists.empty() && !VisiblePromptPipeline::narrows(m_earlierLists.back().inputs, m_inputs))
        m_earlierLists.pop_back();
    if (!m_earlierLists.empty()) {
        if (VisiblePromptPipeline::sameList(m_earlierLists.back().inputs, m_inputs)) {
            // Moved out and removed from the kept lists, since it becomes the visible list and is
            // kept again once it is narrowed.
            QList<IndexedPrompt> rows = std::move(m_earlierLists.back().rows);
            m_visibleMatchedAt = std::move(m_earlierLists.back().matchedAt);
            m_earlierLists.pop_back();
            return rows;
        }
        return refineFrom(m_earlierLists.back());
    }
    // Sorting then keeping equals keeping then sorting (the sort is stable): the ordered base set
    // is kept, and a filter or another search only filters it again.
    if (!m_baseInputs || !VisiblePromptPipeline::sameBase(*m_baseInputs, m_inputs)) {
        m_baseRows = pipeline.sort(
            VisiblePromptPipeline::scopedPrompts(m_inputs, m_queries->allRows(), m_queries->trashedRows()),
            VisiblePromptPipeline::effectiveSort(m_inputs.scope, m_inputs.sort));
        m_baseInputs = m_inputs;
    }
    // No earlier positions fit here, so none are passed; those found now let the next typed
    // character resume from them.
    return pipeline.refine(m_baseRows, m_inputs, nullptr, &m_visibleMatchedAt);
}

// Null when nothing is selected, when the prompt has no row any more, or when the scope, search or
// filters hide it; the selection itself stays in each case.
core::CachedPromptPtr LibraryWindowState::selectedVisiblePrompt() {
    if (!m_selectedPromptID || !m_queries)
        return nullptr;
    const auto current = m_queries->rowById(*m_selectedPromptID);
    if (!current)
        return nullptr;
    // Rows are told apart by their object, without reading every prompt.
    const core::CachedPrompt* object = current->first.prompt.get();
    for (const IndexedPrompt& row : visibleRows()) {
        if (row.prompt.get() == object)
            return row.prompt;
    }
    return nullptr;
}

// Follows the order of the list, not of the selection, and leaves out hidden prompts: with 3 and 8
// selected and only 8 and 5 visible, the result is 8, while 3 stays selected.
QList<core::CachedPromptPtr> LibraryWindowState::bulkSelectedPrompts() {
    QList<core::CachedPromptPtr> selected;
    if (m_bulkSelection.isEmpty())
        return selected;
    for (const core::CachedPromptPtr& p : visiblePrompts()) {
        if (m_bulkSelection.contains(p->id()))
            selected.append(p);
    }
    return selected;
}

} // namespace cadrel::app
