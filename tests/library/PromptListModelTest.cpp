#include "LibraryFixture.h"

#include "app/library/PromptListModel.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>

namespace cadrel::test {
namespace {

using app::PromptListModel;

// The model's rows as a view learns them: only through the model's signals. A view that followed
// them ends with the rows a rebuild gives, and rows that stayed keep their identity through moves.
class SignalMirror {
public:
    explicit SignalMirror(PromptListModel& model) : m_model(model) {
        m_ids = read(0, model.rowCount());
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             const QList<qint64> added = read(first, last + 1);
                             for (int i = 0; i < added.size(); ++i)
                                 m_ids.insert(first + i, added.at(i));
                         });
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved,
            [this](const QModelIndex&, int first, int last) { m_ids.remove(first, last - first + 1); });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                             ASSERT_EQ(first, last);
                             m_ids.move(first, to > first ? to - 1 : to);
                             ++moves;
                         });
        QObject::connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, [this] {
            m_held.clear();
            for (int row = 0; row < m_ids.size(); ++row)
                m_held.append(QPersistentModelIndex(m_model.index(row)));
        });
        // A layout change may also drop rows (their indexes go invalid) and add rows, which a view
        // reads afresh; a row that stays keeps its prompt.
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, [this] {
            QList<qint64> moved(m_model.rowCount(), -1);
            QList<bool> known(m_model.rowCount(), false);
            for (int i = 0; i < m_held.size(); ++i) {
                if (!m_held.at(i).isValid())
                    continue;
                moved[m_held.at(i).row()] = m_ids.at(i);
                known[m_held.at(i).row()] = true;
            }
            for (int row = 0; row < moved.size(); ++row) {
                if (!known.at(row))
                    moved[row] = read(row, row + 1).front();
            }
            resizingLayouts += moved.size() != m_ids.size();
            m_ids = moved;
            m_held.clear();
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                             for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                                 changed.insert(m_ids.at(row));
                         });
    }

    const QList<qint64>& ids() const { return m_ids; }
    int resets = 0;
    int moves = 0;
    int resizingLayouts = 0; // layout changes that dropped or added rows
    QSet<qint64> changed;    // ids of rows reported as changed

private:
    QList<qint64> read(int first, int end) const {
        QList<qint64> ids;
        for (int row = first; row < end; ++row)
            ids.append(m_model.index(row).data(PromptListModel::PromptIdRole).toLongLong());
        return ids;
    }

    PromptListModel& m_model;
    QList<qint64> m_ids;
    QList<QPersistentModelIndex> m_held;
};

QList<qint64> modelIds(const PromptListModel& model) {
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.promptAt(row)->id());
    return ids;
}

const QStringList kWords{"alpha", "beta", "Gamma", "delta", "Émile", "straße", "echo"};
const QStringList kTags{"work", "Home", "ml"};

QString words(QRandomGenerator& rng, int count) {
    QStringList picked;
    for (int i = 0; i < count; ++i)
        picked << kWords.at(rng.bounded(int(kWords.size())));
    return picked.join(' ');
}

class PromptListModelTest : public LibraryFixture {
protected:
    void addRandomPrompt(QRandomGenerator& rng, qint64 id) {
        addPrompt(id, [&](Attributes& a) {
            a.title = words(rng, 2);
            a.promptText = words(rng, 6);
            a.tagsJSON = QStringLiteral("[\"%1\"]").arg(kTags.at(rng.bounded(int(kTags.size()))));
            a.favorite = rng.bounded(3) == 0;
            a.pinned = rng.bounded(8) == 0;
            a.archived = rng.bounded(10) == 0;
            // Shared times: ties must keep the list's order.
            a.localModifiedAt = minutesAfterBase(rng.bounded(30));
        });
    }

    void changeStore(QRandomGenerator& rng, qint64& nextId) {
        const QList<core::CachedPromptPtr> every = m_store->allPrompts(true);
        const core::CachedPromptPtr p = every.at(rng.bounded(int(every.size())));
        switch (rng.bounded(6)) {
        case 0:
            addRandomPrompt(rng, nextId++);
            return;
        case 1:
            p->setFavorite(!p->favorite());
            break;
        case 2:
            p->setTitle(words(rng, 2));
            break;
        case 3:
            p->setLocalModifiedAt(minutesAfterBase(rng.bounded(30)));
            break;
        case 4:
            p->setDeletedAt(p->deletedAt() ? std::nullopt : std::optional<QString>("2026-01-01T00:00:00Z"));
            break;
        default:
            m_store->remove(p);
            break;
        }
        m_store->save();
    }

    void changeInputs(QRandomGenerator& rng, QString& query) {
        switch (rng.bounded(8)) {
        case 0:
            state().setListSort(app::PromptSort(rng.bounded(5)));
            return;
        case 1: {
            static const QList<app::LibraryScope> scopes{
                app::LibraryScope::all,      app::LibraryScope::favorites, app::LibraryScope::pinned,
                app::LibraryScope::archived, app::LibraryScope::trash,     app::LibraryScope::recent};
            state().setSelectedScope(scopes.at(rng.bounded(int(scopes.size()))));
            return;
        }
        case 2: {
            app::PromptListFilters filters = state().listFilters();
            filters.favoritesOnly = !filters.favoritesOnly;
            state().setListFilters(filters);
            return;
        }
        case 3:
            query = rng.bounded(2) ? QStringLiteral("#") + kTags.at(rng.bounded(int(kTags.size()))) + ' '
                                   : QString();
            break;
        case 4:
        case 5:
            // Typing: the list narrows.
            query += kWords.at(rng.bounded(int(kWords.size()))).left(1 + rng.bounded(3)).toUpper();
            break;
        default:
            // Backspace: the list widens again.
            query.chop(1);
            break;
        }
        state().setSearchQuery(query);
    }
};

// A seeded mix of typing, backspace, sort, scope and filter changes and store saves: after each
// step the model shows exactly the window state's list, and a view following its signals agrees.
// With a few hundred prompts a keystroke drops or brings back rows in many separate places, which
// the model tells as one layout change.
class PromptListModelMixTest : public PromptListModelTest, public ::testing::WithParamInterface<int> {};

TEST_P(PromptListModelMixTest, UpdatesGiveTheRowsOfARebuild) {
    QRandomGenerator rng(11);
    qint64 nextId = 1;
    for (; nextId <= GetParam(); ++nextId)
        addRandomPrompt(rng, nextId);
    PromptListModel model(&state());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalMirror mirror(model);
    QString query;
    for (int step = 0; step < 400; ++step) {
        QSignalSpy stale(m_queries.get(), &app::LibraryIndex::promptsStale);
        QSignalSpy told(m_queries.get(), &app::LibraryIndex::promptsChanged);
        if (rng.bounded(3) == 0)
            changeStore(rng, nextId);
        QSignalSpy listed(&state(), &app::LibraryWindowState::visiblePromptsChanged);
        changeInputs(rng, query);
        // The window hears of a save a moment later (the read model gathers saves): a step that
        // changed no input shows its save only then.
        if (listed.isEmpty() && !stale.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }, 5000)) << "step " << step;
        }
        const QList<qint64> expected = ids(state().visiblePrompts());
        ASSERT_EQ(modelIds(model), expected) << "step " << step << " query " << query.toStdString();
        ASSERT_EQ(mirror.ids(), expected) << "step " << step;
    }
    // The saves' own notifications change nothing more.
    const QList<qint64> expected = ids(state().visiblePrompts());
    QCoreApplication::processEvents();
    EXPECT_EQ(mirror.ids(), expected);
    EXPECT_EQ(mirror.resets, 0);
    if (GetParam() > 200) {
        EXPECT_GT(mirror.resizingLayouts, 0);
    }
}
INSTANTIATE_TEST_SUITE_P(Sizes, PromptListModelMixTest, ::testing::Values(60, 400));

// A save of one shown prompt reports that row alone as changed (so only its height is measured
// again); the rest of the list is left as it was.
TEST_F(PromptListModelTest, ASavedPromptChangesItsRowOnly) {
    for (qint64 id = 1; id <= 20; ++id)
        addPrompt(id);
    PromptListModel model(&state());
    SignalMirror mirror(model);
    const QList<qint64> before = mirror.ids();
    const core::CachedPromptPtr p = m_store->prompt(7);
    p->setPromptDescription(QStringLiteral("Now with a description"));
    m_store->save();
    ASSERT_TRUE(waitUntil([&] { return !mirror.changed.isEmpty(); }, 5000));
    EXPECT_EQ(mirror.changed, QSet<qint64>{7});
    EXPECT_EQ(mirror.ids(), before);
    EXPECT_EQ(mirror.resets, 0);
}

// Saves told after the fact move, take out and put in just the saved prompts' rows: the list ends
// as a rebuild gives it, a selected row that was not saved stays on its prompt, and only the rows
// of saved prompts still shown are reported changed.
TEST_F(PromptListModelTest, SavesToldLaterTouchOnlyTheSavedRows) {
    QRandomGenerator rng(5);
    qint64 nextId = 1;
    for (; nextId <= 40; ++nextId)
        addRandomPrompt(rng, nextId);
    PromptListModel model(&state());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalMirror mirror(model);
    for (int round = 0; round < 8; ++round) {
        const QPersistentModelIndex held(model.index(int(rng.bounded(model.rowCount()))));
        const qint64 heldId = held.data(PromptListModel::PromptIdRole).toLongLong();
        const int runs = state().inPlaceRuns();
        mirror.changed.clear();
        QSet<qint64> saved;
        for (int i = 0; i < 2; ++i) {
            const QList<core::CachedPromptPtr> every = m_store->allPrompts(true);
            core::CachedPromptPtr p = every.at(rng.bounded(int(every.size())));
            if (p->id() == heldId)
                continue;
            saved.insert(p->id());
            if (rng.bounded(2)) {
                p->setLocalModifiedAt(minutesAfterBase(40 + round));
                p->setTitle(words(rng, 2));
            } else {
                p->setFavorite(!p->favorite());
            }
            m_store->save();
        }
        ASSERT_TRUE(waitUntil([&] { return state().inPlaceRuns() > runs; }, 5000));
        const QList<qint64> expected = ids(state().visiblePrompts());
        ASSERT_EQ(modelIds(model), expected) << "round " << round;
        ASSERT_EQ(mirror.ids(), expected) << "round " << round;
        ASSERT_TRUE(held.isValid());
        EXPECT_EQ(held.data(PromptListModel::PromptIdRole).toLongLong(), heldId);
        EXPECT_TRUE(saved.contains(mirror.changed)) << "round " << round;
    }
    EXPECT_GT(mirror.moves, 0);
    EXPECT_EQ(mirror.resets, 0);
}

} // namespace
} // namespace cadrel::test
