#include "app/common/CreatePromptMenu.h"
#include "app/common/LibraryIndex.h"
#include "app/common/NewFromAIButton.h"
#include "app/common/ToastController.h"
#include "app/common/ToastOverlay.h"
#include "app/common/ToolbarScopeTitle.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/KeyboardShortcutsHelpView.h"
#include "core/store/LibraryStore.h"

#include "tests/support/WaitUntil.h"
#include "tests/theme/Contrast.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace cadrel::app;
using cadrel::test::waitUntil;
using namespace std::chrono_literals;
using cadrel::core::CachedPrompt;
using cadrel::core::LibraryStore;
using cadrel::core::LibraryStoreConfig;

namespace {

void addPrompt(LibraryStore& store, qint64 id, const QString& title, int minutesAgo) {
    CachedPrompt::Attributes attributes;
    attributes.id = id;
    attributes.title = title;
    attributes.promptText = "Body of " + title;
    attributes.createdAt = "2026-01-01T00:00:00Z";
    attributes.localModifiedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    store.insert(std::make_shared<CachedPrompt>(attributes));
    store.save();
}

} // namespace

// "New Prompt" and its key hint, white on the blue and on the hint's own ground, read at 4.5:1 in
// both appearances.
TEST(ToolbarControls, NewPromptLabelsReadWhiteOnTheBlue) {
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        CreatePromptMenu menu([] {}, [] {}, [] {});
        menu.setPalette(cadrel::theme::SystemColors::palette(appearance));
        menu.resize(menu.sizeHint());
        const QImage image = menu.grab().toImage();
        const int middle = image.height() / 2;
        const QRgb fill = image.pixel(3, middle);
        // The hint's ground: the first run of one colour along the middle row that is neither the
        // button's fill nor the white of a letter.
        std::optional<QRgb> hint;
        for (int x = 3; x + 2 < image.width() && !hint; ++x) {
            const QRgb c = image.pixel(x, middle);
            if (c != fill && qGray(c) < 230 && image.pixel(x + 1, middle) == c &&
                image.pixel(x + 2, middle) == c)
                hint = c;
        }
        ASSERT_TRUE(hint);
        // Its extent: up and down its padding column, along the middle row until the fill again.
        int left = 3;
        while (image.pixel(left, middle) != *hint)
            ++left;
        int top = middle, bottom = middle, right = left;
        while (top > 0 && image.pixel(left + 1, top - 1) == *hint)
            --top;
        while (bottom + 1 < image.height() && image.pixel(left + 1, bottom + 1) == *hint)
            ++bottom;
        for (int x = left; x < image.width() && image.pixel(x, middle) != fill; ++x)
            right = x;
        const QRect hintArea(QPoint(left, top), QPoint(right, bottom));
        EXPECT_GE(cadrel::test::textContrast(image, hintArea), 4.5) << "key hint";
        const QRect label(3, 3, hintArea.left() - 6, image.height() - 6);
        EXPECT_GE(cadrel::test::textContrast(image, label), 4.5) << "New Prompt";
    }
}

TEST(ToolbarControls, CreationMenuRunsExactlyOneCallbackAndRegistersNoShortcut) {
    QStringList ran;
    CreatePromptMenu menu([&] { ran << "blank"; }, [&] { ran << "template"; }, [&] { ran << "ai"; });
    menu.resize(menu.sizeHint());
    menu.show();
    menu.click();
    EXPECT_EQ(ran, QStringList{"blank"});
    EXPECT_EQ(menu.toolTip(), "Create a new prompt (Ctrl+N for blank)");

    const QList<QAction*> items = menu.menu()->actions();
    ASSERT_EQ(items.size(), 3);
    QStringList titles;
    for (QAction* item : items) {
        titles << item->text();
        EXPECT_TRUE(item->shortcut().isEmpty()); // the File menu owns these combinations
    }
    EXPECT_EQ(titles,
              QStringList({"Blank Prompt\tCtrl+N", QString::fromUtf8("From Template\u2026\tCtrl+Alt+N"),
                           QString::fromUtf8("Create with AI\u2026\tCtrl+Shift+N")}));
    // Each item shows its own symbol: a new page, two stacked pages, the sparkles.
    const QStringList symbols{"doc.badge.plus", "rectangle.on.rectangle", "sparkles"};
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(symbols.at(i).toStdString());
        ASSERT_FALSE(items[i]->icon().isNull());
        EXPECT_EQ(items[i]->icon().cacheKey(), cadrel::theme::SymbolImage::icon(symbols.at(i)).cacheKey());
    }
    ran.clear();
    items[1]->trigger();
    items[2]->trigger();
    items[0]->trigger();
    EXPECT_EQ(ran, QStringList({"template", "ai", "blank"}));
}

// The arrow drawn at the end of "New Prompt" opens the creation menu wherever it is pressed, and
// starts no blank prompt; the title still does.
TEST(ToolbarControls, PressingAnyPartOfTheDrawnArrowOpensTheMenu) {
    QStringList ran;
    CreatePromptMenu button([&] { ran << "blank"; }, [] {}, [] {});
    button.resize(button.sizeHint());
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // The arrow: the run of columns holding white nearest the right edge (the key hint's letters
    // lie left of it, on their darker ground).
    const QImage image = button.grab().toImage();
    const auto whiteRows = [&](int x) {
        QList<int> rows;
        // The middle half only: the window shows light through the rounded corners.
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            if (qGray(image.pixel(x, y)) > 230)
                rows << y;
        }
        return rows;
    };
    int right = image.width() - 1;
    while (right > 0 && whiteRows(right).isEmpty())
        --right;
    int left = right;
    while (left > 0 && !whiteRows(left - 1).isEmpty())
        --left;
    ASSERT_LT(left, right) << "no arrow drawn";
    const int y = whiteRows((left + right) / 2).constFirst();

    for (const int x : {left, (left + right) / 2, right}) {
        SCOPED_TRACE(x);
        bool opened = false;
        // The menu runs its own loop while the press is handled: close it from inside.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (button.menu()->isVisible()) {
                opened = true;
                button.menu()->close();
            }
        });
        closer.start(10);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(x, y));
        ASSERT_TRUE(waitUntil([&] { return opened; })) << "the menu did not open";
        closer.stop();
        EXPECT_TRUE(ran.isEmpty()) << ran.join(',').toStdString();
    }

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(12, image.height() / 2));
    EXPECT_EQ(ran, QStringList{"blank"});
}

TEST(ToolbarControls, AIButtonAndScopeTitle) {
    int taps = 0;
    NewFromAIButton button([&] { ++taps; });
    button.click();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button.text(), "New from AI");
    EXPECT_EQ(button.toolTip(), "Generate a prompt with AI (Ctrl+Shift+N)");
    EXPECT_TRUE(button.shortcut().isEmpty());

    ToolbarScopeTitle title("books.vertical", "All Prompts");
    EXPECT_EQ(title.sizeHint().height(), 26);
    EXPECT_EQ(title.title(), "All Prompts");
}

TEST(CommandPaletteView, KeysDriveTheModelAndRowsFollowTheStore) {
    LibraryStore store(LibraryStoreConfig::inMemory());
    addPrompt(store, 1, "Alpha", 3);
    addPrompt(store, 2, "Beta", 2);
    addPrompt(store, 3, "Gamma", 1);
    QList<qint64> copied;
    int synced = 0;
    LibraryIndex index(&store);
    auto* palette =
        new CommandPalette(index, {[&] { ++synced; }, {}, [&](const auto& p) { copied << p.id; }});
    QPointer<CommandPalette> guard(palette);
    palette->show();
    EXPECT_EQ(palette->list()->count(), 5);
    EXPECT_EQ(palette->list()->item(2)->data(Qt::UserRole).toString(), "prompt:3"); // newest first

    QTest::keyClicks(palette->searchField(), "O");
    EXPECT_EQ(palette->list()->count(), 5); // both commands and every body hold an "o"
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    EXPECT_EQ(palette->list()->currentRow(), 4);

    // The library shrinks under the open palette: the highlight moves with it.
    store.hardDeletePrompt(1);
    store.hardDeletePrompt(2);
    ASSERT_TRUE(waitUntil([&] { return palette->list()->count() == 3; }));
    EXPECT_EQ(palette->list()->currentRow(), 2);
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    EXPECT_EQ(copied, QList<qint64>{3});
    EXPECT_EQ(synced, 0);
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); })); // closed and deleted
}

// The rule under the search field is a hairline, not a line in the text colour, in light and dark.
TEST(CommandPaletteView, TheDividerIsAHairlineInBothAppearances) {
    LibraryStore store(LibraryStoreConfig::inMemory());
    LibraryIndex index(&store);
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        CommandPalette palette(index, {[] {}, {}, [](const auto&) {}});
        palette.setAttribute(Qt::WA_DeleteOnClose, false);
        palette.setPalette(cadrel::theme::SystemColors::palette(appearance));
        palette.show();
        QApplication::processEvents();
        EXPECT_EQ(cadrel::test::hardRules(palette.grab().toImage()), QList<int>{});
    }
}

TEST(ToastOverlayView, ShowsTheTextThenLeaves) {
    QWidget host;
    host.resize(600, 400);
    ToastController toast;
    toast.setDisplayTime(100ms);
    ToastOverlay overlay(&toast, &host);
    host.show();
    EXPECT_FALSE(overlay.isVisible());
    toast.show("Imported 2 prompts");
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.text(), "Imported 2 prompts");
    ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }));
    EXPECT_FALSE(overlay.isShowing());
}

TEST(KeyboardShortcutsHelpViewTest, EscapeAndReturnClose) {
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        KeyboardShortcutsHelpView view(QStringLiteral("Ctrl+Shift+Space"));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QTest::keyClick(&view, key);
        EXPECT_FALSE(view.isVisible());
    }
}
