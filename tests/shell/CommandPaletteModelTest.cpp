/*
 * Exercises the command palette's model on its own, with no widget: prompts, a query and keys go
 * in, and rows, a selected index and callback runs come out. Palette wires the model to callbacks
 * that only log, so a test can read which entry ran and how often closing was asked for. The usual
 * order is to set the prompts first, then type or press keys, then compare row ids, selection and
 * log. Rows start with the matching commands, followed by the matching prompts.
 */
#include "app/shell/CommandPaletteModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using cadrel::app::CommandPaletteModel;
using cadrel::core::OutputType;
using Key = CommandPaletteModel::Key;

namespace {

// The aggregate is filled by position and takes the description before the text, while this helper
// takes the text first so that most calls can leave out the rest. A change in the order of
// Prompt's members has to be followed here.
CommandPaletteModel::Prompt prompt(qint64 id, QString title, QString text,
                                   std::optional<QString> description = std::nullopt,
                                   OutputType type = OutputType::text) {
    return {id, std::move(title), std::move(description), std::move(text), type, {}, {}};
}

// The callbacks capture this, so they write into the very object that holds the model. The two
// logs are declared before the model and so outlive it.
struct Palette {
    QStringList ran;
    int dismissed = 0;
    // Callbacks go by position: sync, sign out, copy with the chosen prompt, dismiss. The copy
    // entry logs the id, so choosing prompt 2 gives "copy:2".
    CommandPaletteModel model{{
        [this] { ran << "sync"; },
        [this] { ran << "logout"; },
        [this](const CommandPaletteModel::Prompt& p) { ran << QString("copy:%1").arg(p.id); },
        [this] { ++dismissed; },
    }};

    QStringList ids() const {
        QStringList ids;
        for (const auto& item : model.items())
            ids << item.id;
        return ids;
    }
};

// Ids run upwards from 1 in list order, so a row's id tells its place in the list that was handed
// over.
QList<CommandPaletteModel::Prompt> numberedPrompts(int count) {
    QList<CommandPaletteModel::Prompt> prompts;
    for (int i = 1; i <= count; ++i)
        prompts << prompt(i, QString("Prompt %1").arg(i), "body");
    return prompts;
}

} // namespace

TEST(CommandPaletteModel, EmptyQueryListsBothCommandsAndEightNewestPrompts) {
    Palette palette;
    // Ten prompts go in and the first eight are listed in the order given. The model does not sort
    // by id: "newest" rests on the caller's order, and prompts 9 and 10 drop out.
    palette.model.setPrompts(numberedPrompts(10));
    EXPECT_EQ(palette.ids(), QStringList({"cmd:sync", "cmd:logout", "prompt:1", "prompt:2", "prompt:3",
                                          "prompt:4", "prompt:5", "prompt:6", "prompt:7", "prompt:8"}));
    EXPECT_EQ(palette.model.selectedIndex(), 0);
}

TEST(CommandPaletteModel, FilterReadsCommandTitlesAndPromptTitleOrBodyOnly) {
    struct Case {
        QString query;
        QStringList expected;
    };
    // Prompt 4 is found by "out" in its title "Checkout", but by "s" only in its body. "end "
    // would find prompt 3, whose body finishes in "end", if the query were trimmed.
    const QList<Case> cases{
        {"SYNC", {"cmd:sync", "prompt:1", "prompt:2"}},
        {"pull", {}},                        // command subtitles are not searched
        {"out", {"cmd:logout", "prompt:4"}}, // body match
        {"s", {"cmd:sync", "cmd:logout", "prompt:1", "prompt:2", "prompt:4"}},
        {"tagged", {}},   // description only
        {"end ", {}},     // spaces are part of the query
        {"untitled", {}}, // the stored title is searched, not the shown one
        {"nothing at all", {}},
    };
    for (const Case& c : cases) {
        // A new palette for each query keeps one case's filter and selection out of the next.
        Palette palette;
        palette.model.setPrompts({
            prompt(1, "Syncing notes", "x"),
            prompt(2, "Other", "we sync here"),
            prompt(3, "", "an end", QString("tagged")),
            prompt(4, "Checkout", "s"),
        });
        palette.model.setQuery(c.query);
        EXPECT_EQ(palette.ids(), c.expected) << c.query.toStdString();
    }
}

TEST(CommandPaletteModel, PromptEntryTexts) {
    Palette palette;
    const QString longBody = QString(90, 'a');
    palette.model.setPrompts({
        prompt(42, "", longBody, std::nullopt, OutputType::json),
        prompt(43, "   ", "short", QString(""), OutputType::code),
        prompt(44, "T", "short", QString("Described")),
    });
    // The first two rows are the commands; what is left is one row per prompt, in the order set
    // above.
    const auto items = palette.model.items().mid(2);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].id, "prompt:42");
    EXPECT_EQ(items[0].title, "Untitled");
    // With no description the subtitle comes from the body, cut from 90 characters to 80.
    EXPECT_EQ(items[0].subtitle, QString(80, 'a'));
    EXPECT_EQ(items[0].icon, "curlybraces");
    // Only an empty title is replaced by "Untitled"; one made of spaces is shown as stored.
    EXPECT_EQ(items[1].title, "   ");
    // A description that is present but empty still wins over the body. Only nullopt falls back to
    // it.
    EXPECT_EQ(items[1].subtitle, QString(""));
    EXPECT_EQ(items[2].subtitle, QString("Described"));

    // Eighty characters as the user sees them, not UTF-16 units.
    const QString flag = QString::fromUtf8("\U0001F1EB\U0001F1F7");
    // One flag is two code points of two UTF-16 units each, so flag.size() is 4. Of 81 flags (324
    // units) 80 must remain, which is 320 units; a cut at 80 units would leave just 20 flags.
    QString flags;
    for (int i = 0; i < 81; ++i)
        flags += flag;
    palette.model.setPrompts({prompt(1, "F", flags)});
    EXPECT_EQ(palette.model.items().at(2).subtitle, flags.left(80 * flag.size()));
}

TEST(CommandPaletteModel, ArrowsStopAtTheEndsAndTypingResetsTheSelection) {
    Palette palette;
    palette.model.setPrompts(numberedPrompts(1));
    // The key counts as handled even though the selection is already at the top and cannot move.
    EXPECT_TRUE(palette.model.handleKey(Key::up));
    EXPECT_EQ(palette.model.selectedIndex(), 0);
    palette.model.handleKey(Key::down);
    palette.model.handleKey(Key::down);
    palette.model.handleKey(Key::down);
    // Two commands and one prompt make rows 0 to 2, so the third press has nowhere to go.
    EXPECT_EQ(palette.model.selectedIndex(), 2);
    palette.model.setQuery("p");
    EXPECT_EQ(palette.model.selectedIndex(), 0);
}

TEST(CommandPaletteModel, ReturnRunsTheHighlightedEntryAndCloses) {
    Palette palette;
    palette.model.setPrompts(numberedPrompts(3));
    palette.model.handleKey(Key::down);
    palette.model.handleKey(Key::returnKey);
    EXPECT_EQ(palette.ran, QStringList{"logout"});
    EXPECT_EQ(palette.dismissed, 1);

    // Takes a row, not a prompt id: row 3 is the second prompt after the two commands. The
    // selection moves to that row as well.
    palette.model.activate(3);
    EXPECT_EQ(palette.ran, QStringList({"logout", "copy:2"}));
    EXPECT_EQ(palette.model.selectedIndex(), 3);
}

// A command that holds the window a moment (a sign-out emptying the library) does not keep the
// palette on screen meanwhile.
TEST(CommandPaletteModel, TheChosenCommandRunsWithThePaletteAlreadyClosed) {
    // Lowered by the dismiss callback, so each entry logs whether closing came before it ran.
    bool open = true;
    QStringList ran;
    CommandPaletteModel model{{
        [&] { ran << (open ? "sync, palette open" : "sync"); },
        [&] { ran << (open ? "logout, palette open" : "logout"); },
        [&](const CommandPaletteModel::Prompt&) { ran << (open ? "copy, palette open" : "copy"); },
        [&] { open = false; },
    }};
    model.setPrompts(numberedPrompts(1));
    // Rows 0, 1 and 2 are sync, sign out and the one prompt. The flag is raised again each time,
    // or a late dismiss would go unnoticed after the first row.
    for (int row = 0; row < 3; ++row) {
        open = true;
        model.activate(row);
    }
    EXPECT_EQ(ran, QStringList({"sync", "logout", "copy"}));
}

TEST(CommandPaletteModel, EmptyListReturnDoesNothingAndEscapeCloses) {
    Palette palette;
    palette.model.setQuery("zzz");
    // Return is still consumed when no row matches, but it neither runs an entry nor closes the
    // palette.
    EXPECT_TRUE(palette.model.handleKey(Key::returnKey));
    EXPECT_TRUE(palette.ran.isEmpty());
    EXPECT_EQ(palette.dismissed, 0);
    EXPECT_TRUE(palette.model.handleKey(Key::escape));
    EXPECT_EQ(palette.dismissed, 1);
}

// The library shrinking under an open palette must not leave the selection past the end, where
// Return would run an entry (possibly "Sign out") that no row shows as highlighted.
TEST(CommandPaletteModel, SelectionFollowsAShrinkingList) {
    Palette palette;
    palette.model.setPrompts(numberedPrompts(5));
    // Two commands and five prompts give seven rows, so six presses reach the last one, row 6.
    for (int i = 0; i < 6; ++i)
        palette.model.handleKey(Key::down);
    ASSERT_EQ(palette.model.selectedIndex(), 6);

    // Created after the key presses, so it counts only the move caused by the shorter list.
    QSignalSpy moved(&palette.model, &CommandPaletteModel::selectedIndexChanged);
    palette.model.setPrompts(numberedPrompts(2));
    // Four rows are left and the selection is pulled back from 6 to the new last row, 3, which is
    // prompt 2.
    EXPECT_EQ(palette.model.selectedIndex(), 3);
    EXPECT_EQ(moved.count(), 1);
    palette.model.handleKey(Key::returnKey);
    EXPECT_EQ(palette.ran, QStringList{"copy:2"});

    palette.model.setPrompts({});
    EXPECT_EQ(palette.model.selectedIndex(), 1);
    palette.model.setQuery("zzz");
    palette.model.setPrompts({});
    // With no rows at all the index rests at 0, not at -1.
    EXPECT_EQ(palette.model.selectedIndex(), 0);
}
