/*
 * Keeps an item model in step with a window state's list by turning the difference between old and
 * new rows into signals a view can follow. update() tries a short path for a few re-placed prompts
 * and otherwise removes, reorders and inserts, in that order, because each step relies on what the
 * one before left. Reads during a step go through rowAt(), which joins the finished rows and the
 * part of the old list still waiting. Versions decide which kept rows are reported as changed, and
 * a changed row loses its measured height.
 */
#include "app/library/PromptListModel.h"

#include "app/common/Prefetch.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibraryTexts.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include <vector>

namespace cadrel::app {
namespace {

using core::CachedPrompt;

// Whether every prompt of `part` appears in `whole`, in the same order; `found` (when given) marks
// the positions of `whole` that hold them.
template <typename Part, typename Whole, typename PartPtr, typename WholePtr>
bool isOrderedSubset(const Part& part, const Whole& whole, PartPtr partPtr, WholePtr wholePtr,
                     std::vector<char>* found = nullptr) {
    // One pass with a cursor into each list. For part A C and whole A B C, A moves j to 1, B is
    // skipped and C moves j to 2, the size of part. On a false answer `found` may hold some marks
    // already, so a caller has to overwrite or ignore them.
    qsizetype j = 0;
    for (qsizetype i = 0; i < whole.size() && j < part.size(); ++i) {
        if (wholePtr(whole.at(i)) == partPtr(part.at(j))) {
            if (found)
                (*found)[size_t(i)] = 1;
            ++j;
        }
    }
    return j == part.size();
}

// How many runs of `value` the flags hold.
qsizetype runsOf(const std::vector<char>& flags, char value) {
    qsizetype runs = 0;
    // A run counts at its first flag only: for 1 0 0 1 0 and value 0 the positions 1 and 4 count,
    // which gives 2.
    for (size_t i = 0; i < flags.size(); ++i)
        runs += flags[i] == value && (i == 0 || flags[i - 1] != value);
    return runs;
}

std::vector<quint64> versionsOf(const QList<IndexedPrompt>& rows) {
    std::vector<quint64> versions;
    versions.reserve(size_t(rows.size()));
    for (const IndexedPrompt& row : rows)
        versions.push_back(row.entry->version);
    return versions;
}

} // namespace

PromptListModel::PromptListModel(LibraryWindowState* state, QObject* parent)
    : QAbstractListModel(parent), m_state(state) {
    connect(m_state, &LibraryWindowState::visiblePromptsChanged, this, &PromptListModel::update);
    connect(m_state, &LibraryWindowState::changed, this, [this] {
        if (m_copied == m_state->copiedPromptID())
            return;
        const std::optional<qint64> before = m_copied;
        // Stored before the signals, since a view that answers dataChanged reads JustCopiedRole
        // through data(), which compares with m_copied. Both the row losing the mark and the row
        // gaining it are told.
        m_copied = m_state->copiedPromptID();
        for (const std::optional<qint64>& id : {before, m_copied}) {
            const int row = id ? rowOf(*id) : -1;
            if (row >= 0)
                emit dataChanged(index(row), index(row), {JustCopiedRole});
        }
    });
    const QList<IndexedPrompt>& rows = m_state->visibleRows();
    m_rows.reserve(rows.size());
    for (const IndexedPrompt& row : rows)
        m_rows.append({row.prompt, row.entry->version, row.entry->rowHeight});
    m_copied = m_state->copiedPromptID();
    m_generation = m_state->cacheGeneration();
}

void PromptListModel::update() {
    if (m_updating) {
        // A view answered one of this update's signals by changing the list again.
        m_updateAgain = true;
        return;
    }
    m_updating = true;
    do {
        m_updateAgain = false;
        // A copy (shared, not copied): the state may compute a newer list while views are told.
        const QList<IndexedPrompt> target = m_state->visibleRows();
        // Read before the steps below: a view may save a prompt while it is told of one.
        const quint64 generation = m_state->cacheGeneration();
        if (followReplaced(target, m_state->replacedPrompts())) {
            m_generation = generation;
            continue;
        }
        // After the removal every row left is in the target, which lets reorderAs() place them
        // all; after the reordering they are an ordered subset of the target, which
        // insertRowsMissingFrom() needs to tell new rows from old in one walk.
        removeRowsMissingFrom(target);
        reorderAs(target);
        insertRowsMissingFrom(target);
        // Without a save since the last update no kept row's prompt changed: a keystroke does not
        // read every row's entry to find out.
        if (generation != m_generation)
            reportChangedRows(versionsOf(target));
        m_generation = generation;
    } while (m_updateAgain);
    // Reset before the last signal, so a slot that changes the list again starts an update of its
    // own instead of only setting m_updateAgain.
    m_updating = false;
    emit rowsUpdated();
}

// After saves the state names the few prompts it re-placed; when every other row keeps its order,
// only those rows are moved, taken out, put in and reported changed.
bool PromptListModel::followReplaced(const QList<IndexedPrompt>& target,
                                     const QList<const CachedPrompt*>& replaced) {
    if (replaced.isEmpty())
        return false;
    const auto isReplaced = [&replaced](const CachedPrompt* p) { return replaced.contains(p); };
    // Walks both lists past the replaced prompts and compares the rest. With rows A B C, target B
    // A C and B replaced, both sides leave A C, so the short path applies. Nothing is signalled
    // before these checks end, so a false answer leaves update() free to take the long way.
    qsizetype i = 0;
    qsizetype j = 0;
    while (true) {
        while (i < m_rows.size() && isReplaced(m_rows.at(i).prompt.get()))
            ++i;
        while (j < target.size() && isReplaced(target.at(j).prompt.get()))
            ++j;
        if (i == m_rows.size() || j == target.size())
            break;
        if (m_rows.at(i).prompt != target.at(j).prompt)
            return false;
        ++i;
        ++j;
    }
    if (i != m_rows.size() || j != target.size())
        return false;
    if (std::equal(m_rows.cbegin(), m_rows.cend(), target.cbegin(), target.cend(),
                   [](const Row& row, const IndexedPrompt& want) { return row.prompt == want.prompt; })) {
        // Already in place (the list was read before the saves were told): versions only.
        reportChangedRows(versionsOf(target));
        return true;
    }
    const auto inTarget = [&target](const CachedPrompt* p) {
        return std::any_of(target.cbegin(), target.cend(),
                           [p](const IndexedPrompt& row) { return row.prompt.get() == p; });
    };
    // Rows that left go; those that stay wait at the end (moved, so they keep their selection).
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        const CachedPrompt* p = m_rows.at(row).prompt.get();
        if (!isReplaced(p) || inTarget(p))
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    int waiting = 0;
    // Gathers the replaced rows at the end and keeps their order. With X and Y replaced, X A Y B
    // becomes X A B Y, then A B X Y, and waiting ends at 2. The rows each move shifts have already
    // been visited.
    for (int row = int(m_rows.size()) - 1 - waiting; row >= 0; --row) {
        if (isReplaced(m_rows.at(row).prompt.get())) {
            moveRow(row, int(m_rows.size()) - 1 - waiting);
            ++waiting;
        }
    }
    // Each row the target holds in its place, in order: rows before it are already right.
    for (int t = 0; t < int(target.size()); ++t) {
        const IndexedPrompt& want = target.at(t);
        if (!isReplaced(want.prompt.get()))
            continue;
        // Only the last `waiting` rows are searched. A hit is moved to t and leaves that tail; a
        // miss means the prompt is new to the list and is inserted.
        int from = -1;
        for (int row = int(m_rows.size()) - waiting; row < int(m_rows.size()); ++row) {
            if (m_rows.at(row).prompt == want.prompt)
                from = row;
        }
        if (from >= 0) {
            moveRow(from, t);
            --waiting;
            if (m_rows.at(t).version != want.entry->version) {
                m_rows[t].version = want.entry->version;
                m_rows[t].forgetHeight();
                emit dataChanged(index(t), index(t));
            }
        } else {
            beginInsertRows({}, t, t);
            m_rows.insert(t, Row{want.prompt, want.entry->version, want.entry->rowHeight});
            endInsertRows();
        }
    }
    return true;
}

void PromptListModel::moveRow(int from, int to) {
    if (from == to)
        return;
    // beginMoveRows() takes the destination as counted before the move, while QList::move() takes
    // the final index. Moving row 1 to row 3 therefore passes 4. Equal rows returned above, as Qt
    // rejects a move onto itself.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_rows.move(from, to);
    endMoveRows();
}

void PromptListModel::removeRowsMissingFrom(const QList<IndexedPrompt>& target) {
    const qsizetype count = m_rows.size();
    std::vector<char> keep(size_t(count), 0);
    const auto rowPtr = [](const Row& row) { return row.prompt.get(); };
    const auto targetPtr = [](const IndexedPrompt& row) { return row.prompt.get(); };
    // Typing more narrows the list without reordering it: one walk of both lists finds what stays.
    // A deleted character widens it the same way: every row stays.
    if (!isOrderedSubset(target, m_rows, targetPtr, rowPtr, &keep)) {
        if (isOrderedSubset(m_rows, target, rowPtr, targetPtr))
            return;
        QSet<const CachedPrompt*> wanted;
        wanted.reserve(target.size());
        for (const IndexedPrompt& row : target)
            wanted.insert(row.prompt.get());
        for (qsizetype i = 0; i < count; ++i)
            keep[size_t(i)] = wanted.contains(m_rows.at(i).prompt.get());
    }
    const qsizetype gaps = runsOf(keep, 0);
    if (gaps == 0)
        return;
    // Up to 16 gaps are removed one by one; from 17 on the whole change is one layout change. For
    // keep flags 1 0 1, newRowOf becomes 0 -1 1.
    if (gaps > kMostStepsPerChange) {
        std::vector<int> newRowOf(size_t(count), -1);
        int kept = 0;
        for (qsizetype i = 0; i < count; ++i)
            newRowOf[size_t(i)] = keep[size_t(i)] ? kept++ : -1;
        replaceRows(newRowOf, [&] {
            QList<Row> next;
            next.reserve(kept);
            for (qsizetype i = 0; i < count; ++i) {
                if (keep[size_t(i)])
                    next.append(std::move(m_rows[i]));
            }
            return next;
        });
        return;
    }
    // The old list becomes m_pending and m_rows grows again from nothing. Since rowCount() adds
    // m_rows and the unwalked rest, handing a kept row over changes neither the count nor a row's
    // place, and needs no signal.
    m_pending = std::exchange(m_rows, {});
    m_rows.reserve(count);
    m_pendingStart = 0;
    qsizetype i = 0;
    while (i < count) {
        if (keep[size_t(i)]) {
            m_rows.append(std::move(m_pending[i]));
            m_pendingStart = ++i;
            continue;
        }
        qsizetype end = i;
        while (end < count && !keep[size_t(end)])
            ++end;
        // `first` counts the rows kept so far, which is the gap's place as views see it now. For A
        // B C D with B and C leaving, the signal covers rows 1 to 2, and advancing m_pendingStart
        // from 1 to 3 leaves a count of 1 + 4 - 3 = 2.
        const int first = int(m_rows.size());
        beginRemoveRows({}, first, first + int(end - i) - 1);
        m_pendingStart = end;
        endRemoveRows();
        i = end;
    }
    releaseRows(m_pending);
    m_pendingStart = 0;
}

void PromptListModel::reorderAs(const QList<IndexedPrompt>& target) {
    const auto rowPtr = [](const Row& row) { return row.prompt.get(); };
    const auto targetPtr = [](const IndexedPrompt& row) { return row.prompt.get(); };
    // The removal has run, so every row is in the target and a true answer means the order is
    // right already. New prompts in the target do not disturb the walk.
    if (isOrderedSubset(m_rows, target, rowPtr, targetPtr))
        return;
    QHash<const CachedPrompt*, int> oldRow;
    oldRow.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        oldRow.insert(m_rows.at(i).prompt.get(), i);
    // Two inverse tables. For rows A B C and target C A B, order is 2 0 1 (which old row comes
    // next) and newRowOf is 1 2 0 (where each old row goes). Target prompts without an old row
    // wait for the insert step.
    std::vector<int> newRowOf(size_t(m_rows.size()), -1);
    std::vector<int> order; // old rows in their new order
    order.reserve(size_t(m_rows.size()));
    for (const IndexedPrompt& row : target) {
        const auto it = oldRow.constFind(row.prompt.get());
        if (it != oldRow.cend()) {
            newRowOf[size_t(*it)] = int(order.size());
            order.push_back(*it);
        }
    }
    replaceRows(
        newRowOf,
        [&] {
            QList<Row> reordered;
            reordered.reserve(m_rows.size());
            for (int old : order)
                reordered.append(std::move(m_rows[old]));
            return reordered;
        },
        QAbstractItemModel::VerticalSortHint);
}

void PromptListModel::insertRowsMissingFrom(const QList<IndexedPrompt>& target) {
    // The rows are an ordered subset of the target by now, so equal sizes mean equal lists.
    if (m_rows.size() == target.size())
        return;
    // Which rows of the target are new: every other one is the next row of the list.
    std::vector<char> isNew(size_t(target.size()), 1);
    for (qsizetype j = 0, next = 0; j < target.size() && next < m_rows.size(); ++j) {
        if (m_rows.at(next).prompt == target.at(j).prompt) {
            isNew[size_t(j)] = 0;
            ++next;
        }
    }
    // Builds the row for target position k. The height comes from the index entry, so a prompt
    // measured before needs no new measuring when it comes back.
    const auto made = [&target](qsizetype k) {
        if (k + Prefetch::kRowsAhead < target.size()) {
            Prefetch::useCount(target.at(k + Prefetch::kRowsAhead).prompt);
            Prefetch::line(target.at(k + Prefetch::kRowsAhead).entry);
        }
        const IndexedPrompt& want = target.at(k);
        return Row{want.prompt, want.entry->version, want.entry->rowHeight};
    };
    if (runsOf(isNew, 1) > kMostStepsPerChange) {
        std::vector<int> newRowOf;
        newRowOf.reserve(size_t(m_rows.size()));
        for (qsizetype j = 0; j < target.size(); ++j) {
            if (!isNew[size_t(j)])
                newRowOf.push_back(int(j));
        }
        replaceRows(newRowOf, [&] {
            QList<Row> merged;
            merged.reserve(target.size());
            qsizetype old = 0;
            for (qsizetype j = 0; j < target.size(); ++j)
                merged.append(isNew[size_t(j)] ? made(j) : std::move(m_rows[old++]));
            return merged;
        });
        return;
    }
    m_pending = std::exchange(m_rows, {});
    m_rows.reserve(target.size());
    m_pendingStart = 0;
    qsizetype j = 0;
    while (j < target.size()) {
        if (!isNew[size_t(j)]) {
            m_rows.append(std::move(m_pending[m_pendingStart++]));
            ++j;
            continue;
        }
        qsizetype end = j;
        while (end < target.size() && isNew[size_t(end)])
            ++end;
        // For rows A D and target A B C D, A is taken over first, then rows 1 to 2 are announced
        // and B and C appended. D stays in m_pending meanwhile, reading as row 1 before the
        // appends and row 3 after.
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(end - j) - 1);
        for (qsizetype k = j; k < end; ++k)
            m_rows.append(made(k));
        endInsertRows();
        j = end;
    }
    m_pending.clear();
    m_pendingStart = 0;
}

// Moves to the rows `next()` makes, in one layout change: `newRowOf` gives each current row's place
// among them (-1 for a row that leaves). Views keep what they hold of the rows that stay (selection,
// current row).
void PromptListModel::replaceRows(const std::vector<int>& newRowOf, const std::function<QList<Row>()>& next,
                                  QAbstractItemModel::LayoutChangeHint hint) {
    emit layoutAboutToBeChanged({}, hint);
    // Read after the signal, because views and selection models may make persistent indexes in
    // answer to it, and those must be mapped too.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = newRowOf[size_t(index.row())];
        // createIndex() is used as index() would check the new row against the old count: m_rows
        // is not replaced yet.
        to.append(row < 0 ? QModelIndex() : createIndex(row, 0));
    }
    QList<Row> previous = std::exchange(m_rows, next());
    changePersistentIndexList(from, to);
    releaseRows(previous);
    emit layoutChanged({}, hint);
}

// Lets go of rows that left the list (their prompts are scattered in memory: see Prefetch).
void PromptListModel::releaseRows(QList<Row>& rows) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i + Prefetch::kRowsAhead < rows.size())
            Prefetch::useCount(rows.at(i + Prefetch::kRowsAhead).prompt);
        rows[i].prompt.reset();
    }
    rows.clear();
}

void PromptListModel::reportChangedRows(const std::vector<quint64>& versions) {
    int first = -1;
    // Goes one step past the last row, where `changed` is false, so a run that reaches the end is
    // reported as well: if rows 2 to 4 of 5 changed, the signal goes out at i = 5. `versions`
    // needs an entry for every row.
    for (int i = 0; i <= int(m_rows.size()); ++i) {
        const bool changed = i < m_rows.size() && m_rows.at(i).version != versions[size_t(i)];
        if (changed) {
            m_rows[i].version = versions[size_t(i)];
            m_rows[i].forgetHeight();
            if (first < 0)
                first = i;
        } else if (first >= 0) {
            emit dataChanged(index(first), index(i - 1));
            first = -1;
        }
    }
}

const PromptListModel::Row& PromptListModel::rowAt(int row) const {
    // With 3 rows in m_rows and m_pendingStart at 5, row 4 is m_pending.at(5 + 4 - 3), so index 6.
    // Callers check the range against rowCount() first.
    return row < m_rows.size() ? m_rows.at(row) : m_pending.at(m_pendingStart + row - m_rows.size());
}

int PromptListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size() + m_pending.size() - m_pendingStart);
}

QVariant PromptListModel::data(const QModelIndex& index, int role) const {
    const core::CachedPromptPtr prompt = promptAt(index);
    if (!prompt)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return LibraryTexts::rowTitle(prompt->title());
    case PromptIdRole:
        return prompt->id();
    case JustCopiedRole:
        return m_copied == prompt->id();
    default:
        return {};
    }
}

core::CachedPromptPtr PromptListModel::promptAt(const QModelIndex& index) const {
    return index.isValid() ? promptAt(index.row()) : nullptr;
}

core::CachedPromptPtr PromptListModel::promptAt(int row) const {
    return row >= 0 && row < rowCount() ? rowAt(row).prompt : nullptr;
}

int PromptListModel::rowHeight(int row) const {
    return row >= 0 && row < rowCount() ? rowAt(row).height : -1;
}

bool PromptListModel::allRowHeightsKnown() const {
    const int count = rowCount();
    for (int row = 0; row < count; ++row) {
        if (rowAt(row).height < 0)
            return false;
    }
    return true;
}

int PromptListModel::previousRowHeight(int row) const {
    return row >= 0 && row < rowCount() ? rowAt(row).previousHeight : -1;
}

void PromptListModel::rememberRowHeight(int row, int height) const {
    // Possible in a const method because Row::height is mutable: the delegate measures while it
    // answers a view's size question.
    if (row >= 0 && row < rowCount())
        rowAt(row).height = height;
}

int PromptListModel::rowOf(qint64 promptId) const {
    const int count = rowCount();
    for (int i = 0; i < count; ++i) {
        if (rowAt(i).prompt->id() == promptId)
            return i;
    }
    return -1;
}

} // namespace cadrel::app
