/*
 * Drives the real sidebar, its collection sheet and its emoji picker through clicks, key presses,
 * drops and menus, then checks the widgets, the window's selection, the store and the outbox. A
 * test fills the fixture's store, opens a view over the fixture's services and lets the event loop
 * run before it looks at the result. Writes stay in the local outbox, since the fixture's engine
 * only counts drains. Tests of colour paint widgets into images and measure pixels; they change
 * the application's palette, which is shared by the whole process, and put it back at the end.
 */
#include "app/sidebar/SidebarView.h"
#include "app/sidebar/CollectionActions.h"
#include "app/sidebar/CollectionSheetMode.h"
#include "app/sidebar/CollectionTreeRow.h"
#include "app/sidebar/DraggedCollectionID.h"
#include "app/sidebar/EditCollectionSheet.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarSelection.h"
#include "app/sidebar/SidebarTagChip.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/api/AuthService.h"
#include "core/api/NotificationCenter.h"
#include "tests/sidebar/SidebarFixture.h"
#include "tests/support/BrightestInside.h"
#include "tests/support/WaitUntil.h"
#include "tests/theme/Contrast.h"
#include "theme/Appearance.h"
#include "theme/SymbolImage.h"
#include "theme/SymbolLabel.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QGlyphRun>
#include <QRawFont>
#include <QTimer>
#include <QToolButton>

namespace cadrel::test {
namespace {

using app::CollectionDropPosition;
using app::CollectionTreeRow;
using app::LibraryScope;
using app::LibrarySection;

class SidebarViewTest : public SidebarFixture {
protected:
    // Passes no auth service, so the footer offers signing in. The view is shown because
    // isVisible() is false for children of a hidden window.
    std::unique_ptr<app::SidebarView> makeView() {
        auto view = std::make_unique<app::SidebarView>(services(), window);
        view->resize(240, 700);
        view->show();
        return view;
    }

    // Lets posted events run, such as redraws after a save or a palette change. Expectations that
    // depend on them have to come after this call.
    static void settle() { QCoreApplication::processEvents(); }

    // The strongest contrast of what `widget` shows, as painted in `view`, against the colour at
    // `groundAt` (a point of the widget where only its background shows).
    static double legibility(QWidget* view, QWidget* widget, QPoint groundAt) {
        const QImage image = view->grab().toImage();
        // The widget must be inside the view for mapTo to work. Its coordinates are then used as
        // pixel positions in the image, so one unit has to be one pixel here.
        const QRect area(widget->mapTo(view, QPoint(0, 0)), widget->size());
        const QColor ground = image.pixelColor(area.topLeft() + groundAt);
        // 1 is the contrast of a colour with itself, so a widget that paints nothing but its
        // ground returns 1.
        double strongest = 1;
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                strongest = std::max(strongest, contrast(image.pixelColor(x, y), ground));
        return strongest;
    }

    // Writes the tree as text with two spaces per level, so one comparison covers order and
    // nesting: a child of B reads "  A".
    static QStringList names(const QList<CollectionTreeRow*>& rows) {
        QStringList result;
        for (const CollectionTreeRow* row : rows)
            result.append(QString(row->depth() * 2, u' ') + row->collection()->name());
        return result;
    }

    // Sends the two events straight to the row, without a real drag by the platform. The enter
    // event comes first, as it does in a real drag, and y decides which zone of the row is hit.
    static void drop(CollectionTreeRow* row, const QMimeData& data, int y) {
        QDragEnterEvent enter(QPoint(40, y), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &enter);
        QDropEvent dropEvent(QPointF(40, y), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &dropEvent);
    }
};

// Switching the appearance while the sidebar is open recolours what it coloured itself: the
// section headers kept their light colour on the dark window before.
TEST_F(SidebarViewTest, HeadersFollowTheAppearanceSwitchedAtRunTime) {
    const QPalette before = QApplication::palette();
    // Set before the view exists, so the view starts in light and the later change is a true
    // switch at run time.
    QApplication::setPalette(theme::SystemColors::palette(theme::Appearance::light));
    const auto view = makeView();
    const QColor light = view->tagsHeader()->palette().color(QPalette::WindowText);
    EXPECT_EQ(light,
              theme::SystemColors::tertiaryLabel(theme::SystemColors::palette(theme::Appearance::light)));

    QApplication::setPalette(theme::SystemColors::palette(theme::Appearance::dark));
    settle();
    const QColor dark = view->tagsHeader()->palette().color(QPalette::WindowText);
    EXPECT_EQ(dark,
              theme::SystemColors::tertiaryLabel(theme::SystemColors::palette(theme::Appearance::dark)));
    // Keeps the test honest: if both appearances had the same label colour, the checks above would
    // pass without any recolouring.
    EXPECT_NE(dark, light);
    EXPECT_EQ(view->accountEmailLabel()->palette().color(QPalette::WindowText),
              theme::SystemColors::secondaryLabel(theme::SystemColors::palette(theme::Appearance::dark)));
    QApplication::setPalette(before);
}

TEST_F(SidebarViewTest, EmptyLibraryShowsRowsWithoutCountsAndNoTags) {
    const auto view = makeView();
    for (LibraryScope scope :
         {LibraryScope::all, LibraryScope::recent, LibraryScope::favorites, LibraryScope::drafts,
          LibraryScope::shared, LibraryScope::withVariables, LibraryScope::archived, LibraryScope::trash}) {
        ASSERT_TRUE(view->scopeRow(scope));
        // A count of zero is shown as no text at all, not as "0".
        EXPECT_EQ(view->scopeRow(scope)->countText(), QString());
    }
    // Pinned is a scope without a row in the sidebar, so asking for its row gives null.
    EXPECT_FALSE(view->scopeRow(LibraryScope::pinned));
    ASSERT_TRUE(view->emptyTreeLabel());
    EXPECT_EQ(view->emptyTreeLabel()->text(), "No collections yet");
    EXPECT_TRUE(view->newCollectionButton()->isVisible());
    EXPECT_TRUE(view->playgroundRow()->isVisible());
    EXPECT_FALSE(view->tagsHeader()->isVisible());
    EXPECT_TRUE(view->signInButton()->isVisible());
}

TEST_F(SidebarViewTest, CountsTagsAndTreeFollowTheStore) {
    // The view is opened on an empty store, so all that follows has to reach it through saves.
    const auto view = makeView();
    const auto favourite = addPrompt(1, {"ai"});
    favourite->setFavorite(true);
    favourite->setArchived(true);
    store->save();
    addPrompt(2, {"AI", "code"});
    addCollection(10, "Work", std::nullopt, 1);
    settle();

    // The archived prompt is included: 1 and 2 make 2.
    EXPECT_EQ(view->scopeRow(LibraryScope::all)->countText(), "2");
    EXPECT_EQ(view->scopeRow(LibraryScope::favorites)->countText(), "1");
    EXPECT_EQ(view->scopeRow(LibraryScope::archived)->countText(), "1");
    EXPECT_FALSE(view->emptyTreeLabel());
    EXPECT_EQ(names(view->treeRows()), QStringList{"Work"});
    EXPECT_TRUE(view->tagsHeader()->isVisible());
    QStringList chips;
    for (const auto* chip : view->tagChips())
        chips.append(chip->text());
    // Prompt 2 is the newer one, so its spelling "AI" replaces "ai", and the two prompts share a
    // chip.
    EXPECT_EQ(chips, (QStringList{"#AI", "#code"}));
}

// A burst of prompt saves (a pull) reaches the sidebar as counts and tags only: the collection
// tree and unchanged tag chips stay as they are; a collection save redraws the tree.
TEST_F(SidebarViewTest, PromptSavesRedrawCountsAndTagsButNotTheTree) {
    addCollection(10, "Work", std::nullopt, 1);
    addPrompt(1, {"ai"});
    const auto view = makeView();
    settle();
    ASSERT_EQ(view->treeRows().size(), 1);
    ASSERT_EQ(view->tagChips().size(), 1);
    // Widgets that are deleted (rebuilt) leave their guards null.
    const QPointer<CollectionTreeRow> row = view->treeRows().first();
    const QPointer<app::SidebarTagChip> chip = view->tagChips().first();

    // 29 more prompts with the same tag: the count has to rise to 30 while the one chip has
    // nothing to change.
    for (qint64 id = 2; id <= 30; ++id)
        addPrompt(id, {"ai"});
    // Waits for the count rather than for one pass of the event loop, since the update after a
    // burst may arrive later.
    EXPECT_TRUE(waitUntil([&] { return view->scopeRow(LibraryScope::all)->countText() == "30"; }));
    EXPECT_TRUE(row);
    EXPECT_TRUE(chip);

    // A new tag needs a second chip, but the tree row must still be the same widget.
    addPrompt(31, {"code"});
    EXPECT_TRUE(waitUntil([&] { return view->tagChips().size() == 2; }));
    EXPECT_TRUE(row);

    addCollection(11, "Home", std::nullopt, 2);
    EXPECT_TRUE(waitUntil([&] { return view->treeRows().size() == 2; }));
}

TEST_F(SidebarViewTest, RowsWriteTheSelection) {
    addCollection(10, "Work", std::nullopt, 1);
    const auto view = makeView();
    EXPECT_TRUE(view->scopeRow(LibraryScope::all)->isSelected());

    view->scopeRow(LibraryScope::drafts)->click();
    EXPECT_EQ(window.selectedScope(), LibraryScope::drafts);

    // The point is to the right of the chevron, which would only expand, and halfway down the row.
    QTest::mouseClick(view->treeRows().first(), Qt::LeftButton, {}, QPoint(120, 13));
    settle();
    EXPECT_EQ(window.selectedCollectionID(), 10);
    EXPECT_TRUE(view->treeRows().first()->isSelected());
    EXPECT_FALSE(view->scopeRow(LibraryScope::all)->isSelected());

    // Choosing the stitches clears the collection as well, so the tree and the section rows are
    // not highlighted together.
    view->stitchesRow()->click();
    settle();
    EXPECT_EQ(window.section(), LibrarySection::stitches);
    EXPECT_EQ(window.selectedCollectionID(), std::nullopt);
    EXPECT_TRUE(view->stitchesRow()->isSelected());

    // The playground is not a section change made by the sidebar: the row asks for the main window
    // and posts a notification. The section therefore stays at stitches below.
    QSignalSpy posted(&core::NotificationCenter::instance(), &core::NotificationCenter::posted);
    QSignalSpy mainWindow(view.get(), &app::SidebarView::showMainWindowRequested);
    view->playgroundRow()->click();
    EXPECT_EQ(mainWindow.count(), 1);
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.first().first().toString(), "CadrelOpenPlaygroundPane");
    EXPECT_EQ(window.section(), LibrarySection::stitches);

    view->insightsRow()->click();
    EXPECT_TRUE(window.isShowing(app::LibrarySheet::stats));
}

TEST_F(SidebarViewTest, TagChipTogglesTheSearch) {
    addPrompt(1, {"AI"});
    const auto view = makeView();
    // The chip writes the tag with its # into the search, and the chip's active state is read back
    // from that search. A second click on the active chip empties it.
    view->tagChips().first()->click();
    settle();
    EXPECT_EQ(window.searchQuery(), "#AI");
    EXPECT_TRUE(view->tagChips().first()->isActive());
    EXPECT_EQ(view->tagChips().first()->toolTip(), "Click to clear filter");
    view->tagChips().first()->click();
    settle();
    EXPECT_EQ(window.searchQuery(), "");
}

TEST_F(SidebarViewTest, ATagThatLooksLikeMarkupIsShownAsWrittenInItsTooltip) {
    addPrompt(1, {"<img src=\"file:///etc/hostname\">x"});
    const auto view = makeView();
    ASSERT_EQ(view->tagChips().size(), 1);
    // Qt reads a tooltip that looks like markup as rich text; shown, it must read as the tag.
    QTextDocument shown;
    // Parsing the tooltip as HTML and reading back the plain text gives the tag again only if its
    // angle brackets were escaped. Otherwise the tag would turn into an image element and vanish
    // from the text.
    shown.setHtml(view->tagChips().first()->toolTip());
    EXPECT_EQ(shown.toPlainText(), "Filter by #<img src=\"file:///etc/hostname\">x");
}

TEST_F(SidebarViewTest, ChevronExpandsAndTheExpansionIsRemembered) {
    addCollection(1, "Parent", std::nullopt, 1);
    addCollection(2, "Child", 1, 1);
    const auto view = makeView();
    ASSERT_EQ(names(view->treeRows()), QStringList{"Parent"});
    CollectionTreeRow* parent = view->treeRows().first();
    // Asks the row where its chevron is instead of using a fixed point, so the click follows the
    // indentation.
    QTest::mouseClick(parent, Qt::LeftButton, {}, parent->chevronRect().center());
    settle();
    EXPECT_EQ(names(view->treeRows()), (QStringList{"Parent", "  Child"}));
    EXPECT_EQ(window.selectedCollectionID(), std::nullopt); // the chevron only expands
    // Expansion is kept in the settings and not in the view, so a new view can start with the same
    // rows open.
    EXPECT_EQ(settings->expandedCollectionIDs(), QSet<qint64>{1});
}

TEST_F(SidebarViewTest, DropZonesOfARowMoveCollections) {
    addCollection(1, "A", std::nullopt, 1);
    addCollection(2, "B", std::nullopt, 2);
    addCollection(3, "C", std::nullopt, 3);
    const auto view = makeView();
    const std::unique_ptr<QMimeData> draggedA(app::DraggedCollectionID{1}.toMimeData());

    // Rows are 26 high with strips of 6 at the top and bottom, so y 24 means after the row, 2
    // before it and 13 into it.
    drop(view->treeRows().at(2), *draggedA, 24); // bottom strip of C
    settle();
    EXPECT_EQ(names(view->treeRows()), (QStringList{"B", "C", "A"}));

    drop(view->treeRows().at(0), *draggedA, 2); // top strip of B
    settle();
    EXPECT_EQ(names(view->treeRows()), (QStringList{"A", "B", "C"}));

    drop(view->treeRows().at(1), *draggedA, 13); // body of B
    settle();
    EXPECT_EQ(names(view->treeRows()), (QStringList{"B", "  A", "C"}));
    // Dropping into B also expands it. Without that, A would disappear from view as soon as it was
    // moved.
    EXPECT_TRUE(settings->expandedCollectionIDs().contains(2));

    const std::unique_ptr<QMimeData> draggedB(app::DraggedCollectionID{2}.toMimeData());
    // Row 1 is now A, the child of B. Accepting this drop would make each the other's parent and
    // cut both off from the top level.
    drop(view->treeRows().at(1), *draggedB, 13); // B into its own child: refused
    settle();
    EXPECT_EQ(names(view->treeRows()), (QStringList{"B", "  A", "C"}));
    // One drain for each of the three moves; the refused drop starts none.
    EXPECT_EQ(drains, 3);
}

TEST_F(SidebarViewTest, ARowRefusesDropsWithoutACollectionPayload) {
    addCollection(1, "A", std::nullopt, 1);
    addCollection(2, "B", std::nullopt, 2);
    const auto view = makeView();
    CollectionTreeRow* target = view->treeRows().at(1);

    // Readable JSON under the wrong type is already turned away when the drag enters, so no zone
    // lights up.
    QMimeData text;
    text.setText(R"({"id":1})");
    QDragEnterEvent enterWithText(QPoint(40, 13), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enterWithText);
    EXPECT_FALSE(enterWithText.isAccepted());
    EXPECT_EQ(target->targetedPosition(), std::nullopt);

    // The right type with an unreadable id. The row shows a target on entering and notices the bad
    // content only at the drop, where it must clear the target and write nothing.
    QMimeData broken;
    broken.setData(app::DraggedCollectionID::mimeType(), R"({"id":"one"})");
    QDragEnterEvent enter(QPoint(40, 13), Qt::MoveAction, &broken, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_EQ(target->targetedPosition(), CollectionDropPosition::into);
    QDropEvent dropEvent(QPointF(40, 13), Qt::MoveAction, &broken, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropEvent);
    EXPECT_FALSE(dropEvent.isAccepted());
    EXPECT_EQ(target->targetedPosition(), std::nullopt);
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_EQ(drains, 0);
}

// A tag chip's words read at 4.5:1 on its tint in dark, also after a switch while the window is
// open (light keeps the blue, which the tokens' own test holds).
TEST_F(SidebarViewTest, TagChipWordsReadInDark) {
    const QPalette previous = QApplication::palette();
    addPrompt(1, {"ai"});
    const auto view = makeView();
    settle();
    // Light first and dark second, so the dark reading comes after a switch in the open window and
    // not from a view built in dark.
    for (const QPalette& palette :
         {theme::SystemColors::lightPalette(), theme::SystemColors::darkPalette()}) {
        QApplication::setPalette(palette);
        settle();
        // The chip is fetched again after each switch, so the test does not depend on the same
        // widget surviving it.
        ASSERT_EQ(view->tagChips().size(), 1);
        app::SidebarTagChip* chip = view->tagChips().first();
        // The tint at the chip's left end, before its words.
        const double strongest = legibility(view.get(), chip, QPoint(2, chip->height() / 2));
        // A window colour in the darker half of the lightness scale marks the dark palette. Light
        // is painted too but not judged.
        if (palette.color(QPalette::Window).lightness() < 128) {
            EXPECT_GE(strongest, 4.5);
        }
    }
    QApplication::setPalette(previous);
}

// The selected row's title and count read at 4.5:1 on the selection fill in dark, a collection's
// and a smart list's alike, also after a switch while the window is open.
TEST_F(SidebarViewTest, TheSelectedRowReadsInDark) {
    const QPalette previous = QApplication::palette();
    addCollection(2, "Research", std::nullopt, 0);
    // One prompt gives the row for all prompts a count of 1, so that row has a number to draw.
    addPrompt(1);
    app::SidebarSelection::selectCollection(window, 2);
    const auto view = makeView();
    settle();
    ASSERT_EQ(view->treeRows().size(), 1);
    CollectionTreeRow* collection = view->treeRows().first();
    ASSERT_TRUE(collection->isSelected());
    app::SidebarRow* scope = view->scopeRow(LibraryScope::all);
    // The collection goes first because it is selected before the view opens. The casts give the
    // two pointers a common type for the list.
    for (QWidget* row : {static_cast<QWidget*>(collection), static_cast<QWidget*>(scope)}) {
        if (row == scope) {
            // Moves the selection from the collection to the smart list, since the contrast is
            // wanted on a row that has the selection fill.
            app::SidebarSelection::selectScope(window, LibraryScope::all);
            settle();
            ASSERT_TRUE(scope->isSelected());
        }
        for (const QPalette& palette :
             {theme::SystemColors::lightPalette(), theme::SystemColors::darkPalette()}) {
            QApplication::setPalette(palette);
            settle();
            // The fill between the title's end and the count.
            const double strongest =
                legibility(view.get(), row, QPoint(row->width() - 50, row->height() / 2));
            if (palette.color(QPalette::Window).lightness() < 128) {
                EXPECT_GE(strongest, 4.5) << row->metaObject()->className();
            }
        }
    }
    QApplication::setPalette(previous);
}

// The footer's buttons follow a switch of the appearance while the window is open, both ways.
TEST_F(SidebarViewTest, TheAccountButtonsFollowALiveAppearanceSwitch) {
    const QPalette previous = QApplication::palette();
    QApplication::setPalette(theme::SystemColors::lightPalette());
    core::APIClientConfig config{QUrl("http://127.0.0.1:9"), "macos", "CadrelTest/1.0", "1.0"};
    core::APIClient api(config, nullptr, std::make_unique<MemoryTokenStore>());
    // Client, service and view are declared in the order in which they depend on each other, so
    // they are destroyed in reverse and the view goes first.
    core::AuthService auth(&api);
    app::SidebarView view(services(&auth), window);
    view.resize(240, 600);
    view.show();
    settle();
    // The strongest contrast of what is drawn in the widget's area against the footer behind it.
    const auto legibility = [&](QWidget* widget) {
        const QImage image = view.grab().toImage();
        const QRect area(widget->mapTo(&view, QPoint(0, 0)), widget->size());
        // A corner of the button, which draws no frame of its own there.
        const QColor background = image.pixelColor(area.right() - 1, area.top() + 1);
        double strongest = 1;
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                strongest = std::max(strongest, contrast(image.pixelColor(x, y), background));
        return strongest;
    };
    // Dark, light, dark: starting from light, this crosses from light to dark twice and back once.
    // The caller sets the least contrast, as text and glyphs need different ones.
    const auto legibleEach = [&](QWidget* widget, double least) {
        for (const QPalette& palette :
             {theme::SystemColors::darkPalette(), theme::SystemColors::lightPalette(),
              theme::SystemColors::darkPalette()}) {
            QApplication::setPalette(palette);
            settle();
            EXPECT_GE(legibility(widget), least) << palette.color(QPalette::Window).name().toStdString();
        }
    };
    legibleEach(view.signInButton(), 4.5);

    core::User user;
    user.username = "ada";
    user.email = "ada@example.com";
    // The loop above ended in dark. Going back to light first means the account button appears in
    // light and has to follow the first switch.
    QApplication::setPalette(theme::SystemColors::lightPalette());
    // Hands the token and the user to the service directly, which makes the footer change from the
    // sign-in button to the account.
    auth.finalizeSignIn("token", user);
    settle();
    ASSERT_TRUE(view.accountMenuButton()->isVisible());
    // A control's glyph: the three small dots stay under text's 4.5:1 even in their full colour,
    // and a control needs 3:1 (dark on dark was 1.2:1).
    legibleEach(view.accountMenuButton(), 3.0);
    QApplication::setPalette(previous);
}

TEST_F(SidebarViewTest, AccountFooterShowsTheSignedInUserAndItsMenu) {
    core::APIClientConfig config{QUrl("http://127.0.0.1:9"), "macos", "CadrelTest/1.0", "1.0"};
    core::APIClient api(config, nullptr, std::make_unique<MemoryTokenStore>());
    core::AuthService auth(&api);
    app::SidebarView view(services(&auth), window);
    view.show();
    EXPECT_TRUE(view.signInButton()->isVisible());
    QSignalSpy signOut(&view, &app::SidebarView::signOutRequested);
    // The sign-in button sends the same signal as the menu's "Sign out" entry, which is why the
    // count goes from 1 here to 2 at the end of the menu checks.
    view.signInButton()->click();
    EXPECT_EQ(signOut.count(), 1);

    core::User user;
    user.username = "ada";
    user.name = "ada  lovelace";
    user.email = "ada@example.com";
    auth.finalizeSignIn("token", user);
    settle();
    EXPECT_FALSE(view.signInButton()->isVisible());
    // The initials come from the name, "ada  lovelace", and not from the username; the label below
    // keeps the double space.
    EXPECT_EQ(view.avatarLabel()->text(), "AL");
    EXPECT_EQ(view.accountNameLabel()->text(), "ada  lovelace");
    EXPECT_EQ(view.accountMenuButton()->toolTip(), "Account menu");

    QStringList entries;
    for (QAction* action : view.accountMenuButton()->menu()->actions())
        entries.append(action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(entries,
              (QStringList{"Settings…", "Browse Templates…", "Library Stats…", "-", "Export Library…",
                           "Import Library…", "-", "Onboarding…", "Keyboard Shortcuts…", "-", "Sign out"}));
    // Position 1 is "Browse Templates…". Separators are actions too, so they count when an entry
    // is picked by position.
    view.accountMenuButton()->menu()->actions().at(1)->trigger();
    EXPECT_TRUE(window.isShowing(app::LibrarySheet::templates));
    view.accountMenuButton()->menu()->actions().last()->trigger();
    EXPECT_EQ(signOut.count(), 2);

    QSignalSpy settingsRequested(&view, &app::SidebarView::openSettingsRequested);
    QTest::mouseClick(view.accountNameLabel(), Qt::LeftButton);
    EXPECT_EQ(settingsRequested.count(), 1);
}

TEST_F(SidebarViewTest, ContextMenuDeletesAndOpensSheets) {
    addCollection(1, "A", std::nullopt, 1);
    addCollection(2, "B", std::nullopt, 2);
    // B is selected before the view opens, so deleting it later must also clear the window's
    // selection.
    window.setSelectedCollectionID(2);
    const auto view = makeView();
    // Opens the row's context menu, triggers the entry at the given position and returns the texts
    // of the entries. The menu runs an event loop of its own, so the choice has to be scheduled
    // before the event is sent.
    const auto choose = [](CollectionTreeRow* row, int index) {
        QStringList seen;
        // Fires inside the menu's loop. Holding seen by reference works because sending the event
        // returns only after the menu has closed.
        QTimer::singleShot(0, [&seen, index] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction* action : menu->actions())
                seen.append(action->isSeparator() ? "-" : action->text());
            // Making the entry active and pressing Return triggers it and closes the menu. Without
            // the key press the menu would stay open and the test would hang.
            menu->setActiveAction(menu->actions().at(index));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 13), row->mapToGlobal(QPoint(40, 13)));
        QCoreApplication::sendEvent(row, &event);
        return seen;
    };

    EXPECT_EQ(choose(view->treeRows().at(0), 1), (QStringList{"Edit…", "New Child Folder", "-", "Delete"}));
    ASSERT_TRUE(view->collectionSheet());
    // The id names the parent: a new collection inside collection 1.
    EXPECT_EQ(view->collectionSheet()->id(), "create-1");
    // Closes the first sheet before the next menu is opened on another row.
    view->presentedSheet()->reject();
    settle();

    // Position 3 is "Delete", because the separator takes position 2.
    choose(view->treeRows().at(1), 3);
    settle();
    EXPECT_EQ(names(view->treeRows()), QStringList{"A"});
    EXPECT_EQ(window.selectedCollectionID(), std::nullopt);
    // Deleting only marks the record: the store still finds it by id, now with a deletion time,
    // while the tree no longer shows it.
    EXPECT_TRUE(store->collection(2)->deletedAt());
}

TEST(CollectionTreeRowTest, GeometryAndTexts) {
    // Both sides of each border in a row of 26: 0 to 5 is before, 6 to 19 is into and 20 to 25 is
    // after, so the strips are 6 high.
    for (const auto& [y, position] :
         std::vector<std::pair<int, CollectionDropPosition>>{{0, CollectionDropPosition::before},
                                                             {5, CollectionDropPosition::before},
                                                             {6, CollectionDropPosition::into},
                                                             {19, CollectionDropPosition::into},
                                                             {20, CollectionDropPosition::after},
                                                             {25, CollectionDropPosition::after}})
        EXPECT_EQ(CollectionTreeRow::dropPosition(y, 26), position) << y;

    core::CachedCollection::Attributes attributes;
    attributes.id = 5;
    attributes.name = "Deep";
    // An icon that is set but empty has to be treated like no icon, or the row would reserve a
    // picture that draws nothing.
    attributes.icon = QString();
    attributes.promptCount = 1234;
    auto collection = std::make_shared<core::CachedCollection>(attributes);
    CollectionTreeRow deep({collection, 3, false, false}, false, {});
    // 14 for each level, so depth 3 gives 42 and a root gives 0.
    EXPECT_EQ(deep.indentation(), 42);
    EXPECT_EQ(deep.iconText(), std::nullopt);
    EXPECT_EQ(deep.countText(), "1234");
    // Both rows share this one collection, so the first row's texts are checked before it changes.
    // A count of 0 becomes empty text.
    collection->setPromptCount(0);
    collection->setIcon(QStringLiteral("🔥"));
    CollectionTreeRow root({collection, 0, true, true}, true, {});
    EXPECT_EQ(root.indentation(), 0);
    EXPECT_EQ(root.iconText(), QStringLiteral("🔥"));
    EXPECT_EQ(root.countText(), QString());
}

TEST(CollectionSheetModeTest, Identity) {
    core::CachedCollection::Attributes attributes;
    attributes.id = 42;
    const auto collection = std::make_shared<core::CachedCollection>(attributes);
    // The ids tell apart what a sheet is for: editing 42, creating inside 7, or creating at the
    // top level, where there is no parent id to name.
    EXPECT_EQ(app::CollectionSheetMode::edit(collection).id(), "edit-42");
    EXPECT_EQ(app::CollectionSheetMode::create(7).id(), "create-7");
    EXPECT_EQ(app::CollectionSheetMode::create(std::nullopt).id(), "create-root");
}

TEST_F(SidebarViewTest, NewChildSheetCreatesTheCollectionAndCloses) {
    addCollection(1, "Work", std::nullopt, 1);
    addCollection(2, "Home", std::nullopt, 2);
    const auto view = makeView();
    view->presentSheet(app::CollectionSheetMode::create(2));
    app::EditCollectionSheet* sheet = view->presentedSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(view->collectionSheet()->id(), "create-2");
    // Home is collection 2, the parent the mode was made with, so the picker starts on it without
    // a click.
    EXPECT_EQ(sheet->parentPicker()->currentText(), "Home");
    EXPECT_EQ(sheet->parentPicker()->itemText(0), "— None (top level) —");
    // Asks about visibility within the sheet, so the answer does not depend on whether the sheet
    // itself is on screen. A new collection has no descendants, so it needs no hint about cycles.
    EXPECT_FALSE(sheet->cycleHint()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_EQ(sheet->primaryButton()->text(), "Create");

    // Typed with blanks on both sides; the payload below must hold "Garden" without them.
    QTest::keyClicks(sheet->nameField(), "  Garden ");
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());
    QSignalSpy saved(sheet, &app::EditCollectionSheet::saved);
    sheet->primaryButton()->click();
    EXPECT_EQ(saved.count(), 1);
    settle();
    EXPECT_FALSE(view->presentedSheet());
    EXPECT_FALSE(view->collectionSheet());

    const auto ops = store->allWriteOps();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops.first()->kind(), core::WriteOpKind::collectionCreate);
    // No icon was chosen, so the key is missing altogether and not sent as null. The parent is
    // sent as a number.
    EXPECT_EQ(ops.first()->payload(), (QJsonObject{{"name", "Garden"}, {"parentId", 2}}));
    // No service answers here: the provisional row stays, drawn as not yet synced.
    ASSERT_EQ(store->allCollections().size(), 3);
    // Of the three collections, two came from the fixture and only the new one may be waiting to
    // be created.
    int unsent = 0;
    for (const auto& collection : store->allCollections())
        unsent += collection->syncState() == core::SyncState::pendingCreate ? 1 : 0;
    EXPECT_EQ(unsent, 1);
}

// A name of 100,000 characters pasted into the sheet: the collection is created with every
// character of it.
TEST_F(SidebarViewTest, APastedHundredThousandCharacterCollectionNameIsKeptWhole) {
    const auto view = makeView();
    view->presentSheet(app::CollectionSheetMode::create(std::nullopt));
    app::EditCollectionSheet* sheet = view->presentedSheet();
    ASSERT_TRUE(sheet);
    QString pasted;
    // The phrase has 28 characters, so 1,786 repeats give 50,008, and with the 50,000 letters
    // added below the name is 100,008 long.
    while (pasted.size() < 50000)
        pasted += QStringLiteral("reading list for the spring ");
    pasted += QString(50000, u'N');
    QGuiApplication::clipboard()->setText(pasted);
    // Pastes with the keyboard shortcut, as a person would. A QLineEdit with its default limit
    // would cut the text at 32,767 characters.
    QTest::keyClick(sheet->nameField(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(sheet->nameField()->text(), pasted);
    ASSERT_TRUE(sheet->primaryButton()->isEnabled());
    sheet->primaryButton()->click();
    settle();
    const auto ops = store->allWriteOps();
    ASSERT_EQ(ops.size(), 1);
    // The length shown in the field is not enough: the outbox entry, which is what gets sent, must
    // hold the whole name too.
    EXPECT_EQ(ops.first()->payload().value("name").toString(), pasted);
}

// Without a name "Create" does nothing, and on a dark sheet it looks so too: its text fades with
// its fill.
TEST_F(SidebarViewTest, InTheDarkCreateLooksDisabledUntilTheCollectionHasAName) {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(theme::SystemColors::darkPalette());
    const auto view = makeView();
    view->presentSheet(app::CollectionSheetMode::create(std::nullopt));
    app::EditCollectionSheet* sheet = view->presentedSheet();
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(sheet->primaryButton()->isEnabled());
    // On a dark sheet white text at full strength would be close to 255, so staying under 200
    // means the label is dimmed, and passing 245 after typing means it is back.
    EXPECT_LT(test::brightestInside(sheet->primaryButton()), 200);
    QTest::keyClicks(sheet->nameField(), "Garden");
    ASSERT_TRUE(sheet->primaryButton()->isEnabled());
    EXPECT_GT(test::brightestInside(sheet->primaryButton()), 245);
    QApplication::setPalette(before);
}

TEST_F(SidebarViewTest, EditSheetHidesDescendantsAndSaves) {
    // Keeps the object that the store holds, so the saved parent and icon can be read from it at
    // the end.
    const auto work = addCollection(1, "Work", std::nullopt, 1, QStringLiteral("💼"));
    addCollection(2, "Inner", 1, 1);
    addCollection(3, "Home", std::nullopt, 2);
    const auto view = makeView();
    view->presentSheet(app::CollectionSheetMode::edit(work));
    app::EditCollectionSheet* sheet = view->presentedSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->nameField()->text(), "Work");
    EXPECT_EQ(sheet->primaryButton()->text(), "Save");
    EXPECT_TRUE(sheet->cycleHint()->isVisibleTo(sheet));
    QStringList choices;
    for (int i = 0; i < sheet->parentPicker()->count(); ++i)
        choices.append(sheet->parentPicker()->itemText(i));
    // Work itself and Inner below it are missing, since either one as the parent would close a
    // loop.
    EXPECT_EQ(choices, (QStringList{"— None (top level) —", "Home"}));

    addCollection(4, "Later", std::nullopt, 3); // the choices follow the store
    // Checked without running the event loop, so the picker has to refill as part of the save. The
    // order of these steps matters: the choice of Home follows the refill.
    EXPECT_EQ(sheet->parentPicker()->count(), 3);
    EXPECT_EQ(sheet->parentPicker()->itemText(2), "Later");

    sheet->parentPicker()->setCurrentIndex(1);
    sheet->toggleIconPicker();
    ASSERT_TRUE(sheet->iconPicker());
    // Clearing counts as a choice: the picker closes, and the icon field goes back to its prompt
    // text.
    sheet->iconPicker()->clearButton()->click();
    settle();
    EXPECT_FALSE(sheet->iconPicker());
    EXPECT_EQ(sheet->iconButton()->text(), "Pick an emoji…");
    sheet->primaryButton()->click();
    settle();

    EXPECT_EQ(work->parentId(), 3);
    EXPECT_EQ(work->icon(), std::nullopt);
    ASSERT_EQ(store->allWriteOps().size(), 1);
    // The icon is sent as an explicit null. A missing key would not tell a cleared icon from one
    // that was left alone. Name, icon and parent together make one entry in the outbox.
    EXPECT_EQ(store->allWriteOps().first()->payload(),
              (QJsonObject{{"name", "Work"}, {"icon", QJsonValue::Null}, {"parentId", 3}}));
}

// The parent picker reads as the tree: each parent, then its children indented, by sortOrder within
// a level, even where a child's sortOrder is lower than its parent's; editing a collection leaves
// it and everything under it out.
TEST_F(SidebarViewTest, TheParentPickerListsTheTreeInItsOrder) {
    // Home comes before Work by sortOrder, 1 against 2. Drafts has a lower sortOrder than its
    // parent Work, so sorting all collections in one flat list would put it in the wrong place.
    addCollection(1, "Work", std::nullopt, 2);
    addCollection(2, "Home", std::nullopt, 1);
    addCollection(11, "Drafts", 1, 1);
    addCollection(111, "Old", 11, 1);
    addCollection(21, "Garden", 2, 3);
    addCollection(22, "Kitchen", 2, 2);
    const auto view = makeView();
    const QString none = QStringLiteral("— None (top level) —");
    // Each level adds four spaces. Editing 11 removes Drafts and Old, and editing 2 removes Home
    // with both of its children.
    const struct {
        std::optional<qint64> editing;
        QStringList choices;
    } cases[] = {
        {std::nullopt, {none, "Home", "    Kitchen", "    Garden", "Work", "    Drafts", "        Old"}},
        {11, {none, "Home", "    Kitchen", "    Garden", "Work"}},
        {2, {none, "Work", "    Drafts", "        Old"}},
    };
    for (const auto& c : cases) {
        // Names the failing case by the edited id, with 0 for the sheet that creates a collection.
        SCOPED_TRACE(c.editing.value_or(0));
        view->presentSheet(c.editing ? app::CollectionSheetMode::edit(store->collection(*c.editing))
                                     : app::CollectionSheetMode::create(std::nullopt));
        app::EditCollectionSheet* sheet = view->presentedSheet();
        ASSERT_TRUE(sheet);
        QStringList choices;
        for (int i = 0; i < sheet->parentPicker()->count(); ++i)
            choices.append(sheet->parentPicker()->itemText(i));
        EXPECT_EQ(choices, c.choices);
        sheet->cancelButton()->click();
        settle();
        // The next round opens a sheet of its own, so this one must be gone first, or its choices
        // could be read again.
        ASSERT_FALSE(view->presentedSheet());
    }
}

// A change the store refuses keeps the sheet open with what was typed and says why; the next
// save, once the store takes it, closes it.
TEST_F(SidebarViewTest, ARefusedSaveKeepsTheSheetOpenWithTheReason) {
    const auto work = addCollection(1, "Work", std::nullopt, 1);
    const auto view = makeView();
    // From here on the store's write of an outbox entry fails, while reading still works, so the
    // sheet opens as usual.
    refuseOutboxInserts();
    view->presentSheet(app::CollectionSheetMode::edit(work));
    app::EditCollectionSheet* sheet = view->presentedSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->errorLabel()->isVisibleTo(sheet));
    sheet->nameField()->setText("Renamed");
    sheet->primaryButton()->click();
    settle();
    // The same sheet and not a new one with the same content, so what was typed is kept without
    // being copied.
    ASSERT_EQ(view->presentedSheet(), sheet);
    EXPECT_TRUE(sheet->errorLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->errorLabel()->text(), "Couldn't save: the library file could not be read or written");
    EXPECT_EQ(sheet->nameField()->text(), "Renamed");
    EXPECT_EQ(sheet->primaryButton()->text(), "Save");
    // The collection keeps its old name as well. A rename without its outbox entry would show
    // locally and never be sent.
    EXPECT_EQ(work->name(), "Work");

    // Uses the trigger's name from the fixture. The second click then saves the text that is still
    // in the field.
    ASSERT_TRUE(temp.execSql("DROP TRIGGER refuse_outbox"));
    sheet->primaryButton()->click();
    settle();
    EXPECT_FALSE(view->presentedSheet());
    EXPECT_EQ(work->name(), "Renamed");
}

TEST_F(SidebarViewTest, CancelWritesNothing) {
    const auto work = addCollection(1, "Work", std::nullopt, 1);
    const auto view = makeView();
    view->presentSheet(app::CollectionSheetMode::edit(work));
    // What is typed stays in the sheet until it is saved, so cancelling has nothing to undo in the
    // collection or the outbox.
    view->presentedSheet()->nameField()->setText("Other");
    view->presentedSheet()->cancelButton()->click();
    settle();
    EXPECT_FALSE(view->presentedSheet());
    EXPECT_EQ(work->name(), "Work");
    EXPECT_TRUE(store->allWriteOps().isEmpty());
}

// The sheet's header starts with its mode's folder symbol; the icon field shows a 28x28 box holding
// the blue folder until an emoji is chosen, then the emoji, with a chevron at the far end; the
// emoji picker's search starts with a magnifying glass. Light and dark alike.
TEST_F(SidebarViewTest, TheCollectionSheetDrawsItsSymbolsAndTheIconBox) {
    const QPalette before = QApplication::palette();
    const auto work = addCollection(1, "Work", std::nullopt, 1);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? theme::SystemColors::darkPalette()
                                      : theme::SystemColors::lightPalette());
        const auto view = makeView();
        // With the outer loop this makes four rounds: creating and editing, each in light and in
        // dark.
        for (const bool isNew : {true, false}) {
            view->presentSheet(isNew ? app::CollectionSheetMode::create(std::nullopt)
                                     : app::CollectionSheetMode::edit(work));
            app::EditCollectionSheet* sheet = view->presentedSheet();
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
            const auto* symbol = sheet->findChild<theme::SymbolLabel*>("headerSymbol");
            ASSERT_TRUE(symbol);
            EXPECT_EQ(symbol->symbol(), isNew ? "folder.badge.plus" : "folder.badge.gearshape");
            // A symbol name that is not known could still sit in the label, so the picture behind
            // it is checked as well.
            EXPECT_FALSE(theme::SymbolImage::icon(symbol->symbol()).isNull());
            EXPECT_LT(symbol->mapTo(sheet, QPoint()).x(),
                      sheet->findChild<QLabel*>()->mapTo(sheet, QPoint()).x()); // before the title

            app::CollectionIconButton* field = sheet->iconButton();
            EXPECT_EQ(field->iconBox().size(), QSize(28, 28));
            EXPECT_TRUE(field->rect().contains(field->iconBox()));
            EXPECT_TRUE(field->rect().contains(field->chevronRect()));
            EXPECT_GT(field->width(), sheet->width() / 2); // across the form
            // Without an emoji the box holds the folder in blue.
            const QImage image = field->grab().toImage();
            int blue = 0;
            const QRect box = field->iconBox();
            for (int x = box.left(); x <= box.right(); ++x)
                for (int y = box.top(); y <= box.bottom(); ++y) {
                    // The grabbed image may have more pixels than the widget has units on a dense
                    // screen. Scaling each point by the ratio of the widths and heights reads the
                    // right pixel.
                    const QColor c = image.pixelColor(x * image.width() / field->width(),
                                                      y * image.height() / field->height());
                    // Strong blue with little red counts as folder blue; white has full red and
                    // falls out. More than 20 such points are asked for, so a few stray pixels are
                    // not enough.
                    blue += c.blue() > 200 && c.red() < 90;
                }
            EXPECT_GT(blue, 20);
            EXPECT_EQ(field->text(), "Pick an emoji…");

            field->click();
            ASSERT_TRUE(sheet->iconPicker());
            const auto* magnifier = sheet->iconPicker()->findChild<theme::SymbolLabel*>("searchSymbol");
            ASSERT_TRUE(magnifier);
            EXPECT_EQ(magnifier->symbol(), "magnifyingglass");
            EXPECT_LT(magnifier->mapTo(sheet->iconPicker(), QPoint()).x(),
                      sheet->iconPicker()->searchField()->mapTo(sheet->iconPicker(), QPoint()).x());
            EXPECT_EQ(magnifier->color(), theme::SystemColors::tertiaryLabel(QApplication::palette()));
            // The first cell is the folder emoji, the first entry of the catalogue.
            sheet->iconPicker()->cells().first()->click();
            settle();
            EXPECT_EQ(field->emoji(), QStringLiteral("📁"));
            EXPECT_EQ(field->text(), "Click to change");
            // Throws the choice away, so Work still has no icon when the next round expects the
            // blue folder again.
            sheet->reject();
            settle();
        }
    }
    QApplication::setPalette(before);
}

// How many pixels of `area` are strongly coloured: an emoji drawn in colour has many; text in the
// label colour (black or white), the greys and the faint blue fills around it have none.
int colourfulPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The gap between the strongest and weakest channel: an orange of 255, 160, 0 gives
            // 255 and counts, while any grey gives 0. The comparison adds 1 or 0.
            count += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) >= 100;
        }
    return count;
}

// The glyphs that draw something when `text` is laid out in `font`: a joined emoji drawn as its
// parts counts each; a variation selector or joiner shaped as an empty glyph counts for nothing.
int drawnGlyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    // A QTextLayout has glyphs to report only once a line has been created between beginLayout and
    // endLayout.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int count = 0;
    // A line may be split into several runs with different fonts, so each glyph is measured with
    // the font of its own run.
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            count += !run.rawFont().boundingRect(glyph).isEmpty();
    return count;
}

// Collection icons are emoji drawn in colour, a joined emoji (a person and a palette, a person and
// a computer) as one picture inside its box: in the sidebar's rows, on the sheet's icon field and
// in its parent choices, in the picker's current icon and every one of its cells; light and dark.
// The icon chosen is stored as the text it is.
TEST_F(SidebarViewTest, CollectionIconsAreColourEmojiOnePictureEach) {
    const QPalette before = QApplication::palette();
    const QStringList icons{QStringLiteral("🧑‍🎨"), QStringLiteral("👨‍💻"), QStringLiteral("✍️"),
                            QStringLiteral("⚡️"), QStringLiteral("📁")};
    // Ids start at 1 while the list starts at 0, so the first icon belongs to collection 1, the
    // parent of the child added below.
    for (qsizetype i = 0; i < icons.size(); ++i)
        addCollection(i + 1, QStringLiteral("Icon %1").arg(i), std::nullopt, i, icons.at(i));
    // Its parent is not expanded, so this collection gets no row. It is there so that the sheet
    // can show a parent with an icon.
    const auto child = addCollection(10, QStringLiteral("Child"), 1, 0);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? theme::SystemColors::darkPalette()
                                      : theme::SystemColors::lightPalette());
        const auto view = makeView();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
        // Counts the rows that were examined. Without it, a sidebar that drew no icons would pass
        // the loop unchecked.
        int checked = 0;
        for (CollectionTreeRow* row : view->findChildren<CollectionTreeRow*>()) {
            const std::optional<QString> icon = row->iconText();
            if (!icon)
                continue;
            SCOPED_TRACE(icon->toStdString());
            ++checked;
            // Scaled back to the row's own size, so positions in the row can be used as pixel
            // positions on a dense screen too.
            const QImage image = row->grab().toImage().scaled(row->size());
            // The icon's box is 16 square, 6 to the right of the chevron and centred in the
            // height. The extra 1 is needed because right() of a QRect is its last column, not the
            // one after it.
            const QRect frame(row->chevronRect().right() + 1 + 6, (row->height() - 16) / 2, 16, 16);
            EXPECT_GE(colourfulPixels(image, frame), 15);
            // Nothing of the icon reaches the gap before the name.
            int inked = 0;
            // Four columns just past the box. Each pixel is compared with the top one of its
            // column, so the row's plain ground counts as empty whatever its colour.
            for (int x = frame.right() + 2; x <= frame.right() + 5; ++x)
                for (int y = 0; y < row->height(); ++y)
                    inked += image.pixel(x, y) != image.pixel(x, 0);
            EXPECT_EQ(inked, 0);
        }
        EXPECT_EQ(checked, icons.size());

        // Editing the child makes collection 1 the selected parent, whose first icon is a joined
        // emoji.
        view->presentSheet(app::CollectionSheetMode::edit(child));
        app::EditCollectionSheet* sheet = view->presentedSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // The parent choice shows the parent's icon before its name.
        QComboBox* parent = sheet->parentPicker();
        ASSERT_TRUE(parent->currentText().startsWith(icons.first()));
        EXPECT_GE(colourfulPixels(parent->grab().toImage().scaled(parent->size()), parent->rect()), 15);

        app::CollectionIconButton* field = sheet->iconButton();
        field->click();
        app::EmojiIconPicker* picker = sheet->iconPicker();
        ASSERT_TRUE(picker);
        // The pictures drawn only in greys and black, where colour cannot show.
        const QStringList grey{QStringLiteral("⌨️"), QStringLiteral("⚙️"), QStringLiteral("☕️"),
                               QStringLiteral("✒️")};
        // Counts the cells whose colour was measured, so that the check after the loop proves the
        // filter has not skipped nearly everything.
        int joined = 0;
        for (QAbstractButton* cell : picker->cells()) {
            SCOPED_TRACE(cell->text().toStdString());
            // Applies to the grey pictures too: a joined emoji falling apart into its members
            // would give two or more.
            EXPECT_EQ(drawnGlyphs(cell->text(), cell->font()), 1);
            // A joined emoji or a symbol asked for as emoji (the system font draws its own in black).
            if ((cell->text().contains(QChar(0x200D)) || cell->text().contains(QChar(0xFE0F))) &&
                !grey.contains(cell->text())) {
                ++joined;
                EXPECT_GE(colourfulPixels(cell->grab().toImage().scaled(cell->size()), cell->rect()), 30);
            }
        }
        EXPECT_GT(joined, 10);
        // An emoji typed or pasted is drawn as the icon will be.
        QLineEdit* custom = picker->customField();
        custom->setText(icons.at(2));
        EXPECT_EQ(drawnGlyphs(custom->text(), custom->font()), 1);
        EXPECT_GE(colourfulPixels(custom->grab().toImage().scaled(custom->size()), custom->rect()), 30);
        // Emptied again, so that the typed emoji plays no part in the choice made next.
        custom->clear();
        // A joined emoji chosen is kept as the text it is, joiner and all, and drawn in the field.
        QAbstractButton* artist = nullptr;
        for (QAbstractButton* cell : picker->cells())
            if (cell->text() == icons.first())
                artist = cell;
        ASSERT_TRUE(artist);
        artist->click();
        settle();
        // Choosing closes the picker but only changes the sheet's draft, so the field is the place
        // to read the result.
        ASSERT_EQ(field->emoji(), icons.first());
        EXPECT_EQ(field->emoji()->toUcs4(), (QList<uint>{0x1F9D1, 0x200D, 0x1F3A8}));
        EXPECT_GE(colourfulPixels(field->grab().toImage().scaled(field->size()), field->iconBox()), 40);
        // Opened a second time, so the picker now has a current icon to show.
        field->click();
        picker = sheet->iconPicker();
        ASSERT_TRUE(picker);
        QLabel* current = nullptr;
        // The cells are buttons, so a label with this text can only be the current icon's and not
        // the cell that was clicked.
        for (QLabel* label : picker->findChildren<QLabel*>())
            if (label->text() == icons.first())
                current = label;
        ASSERT_TRUE(current);
        EXPECT_EQ(drawnGlyphs(current->text(), current->font()), 1);
        EXPECT_GE(colourfulPixels(current->grab().toImage().scaled(current->size()), current->rect()), 40);
        // Leaves the child without an icon, so the dark round starts from the same state as the
        // light one.
        sheet->reject();
        settle();
    }
    QApplication::setPalette(before);
}

TEST(EmojiIconPickerTest, SearchHighlightCustomAndClear) {
    app::EmojiIconPicker picker(QStringLiteral("🔥"));
    // Twice, because the catalogue lists 🔥 under both Goals and Nature, and each of those cells is
    // marked.
    EXPECT_EQ(picker.highlightedSymbols(), (QStringList{"🔥", "🔥"}));
    EXPECT_TRUE(picker.sectionTitles().contains("CURRENT"));
    EXPECT_EQ(picker.cells().size(), 95);

    picker.searchField()->setText("phone");
    // Only the category sections follow the search. The current icon and the custom field stay, so
    // an emoji the catalogue does not offer can still be entered when nothing is found.
    EXPECT_EQ(picker.sectionTitles(), (QStringList{"CURRENT", "TECH", "COMMUNICATION", "CUSTOM EMOJI"}));
    picker.searchField()->setText("qzx");
    EXPECT_EQ(picker.sectionTitles(), (QStringList{"CURRENT", "CUSTOM EMOJI"}));

    QList<std::optional<QString>> choices;
    QSignalSpy closes(&picker, &app::EmojiIconPicker::closeRequested);
    QObject::connect(&picker, &app::EmojiIconPicker::selected, [&](const std::optional<QString>& icon) {
        // Before the second choice, for example, one choice and one close are on record, so the
        // counts are equal. A close sent first would put it one ahead.
        EXPECT_EQ(closes.count(), choices.size()); // selected comes before the close
        choices.append(icon);
    });
    // No desktop key opens an emoji chooser everywhere, so the hint names none.
    EXPECT_EQ(picker.customField()->placeholderText(), "Paste or type an emoji");
    EXPECT_FALSE(picker.useButton()->isEnabled());
    picker.customField()->setText("   ");
    EXPECT_FALSE(picker.useButton()->isEnabled());
    // The blanks are dropped and the first whole character is taken, so the choice is "a" and not
    // "ab".
    picker.customField()->setText(" ab ");
    picker.useButton()->click();
    picker.clearButton()->click();
    // The search for "qzx" has left no cells. Emptying it brings them back before the first one is
    // clicked.
    picker.searchField()->clear();
    picker.cells().first()->click();
    EXPECT_EQ(choices,
              (QList<std::optional<QString>>{QStringLiteral("a"), std::nullopt, QStringLiteral("📁")}));
    // Using a custom emoji, clearing and clicking a cell each ask for one close.
    EXPECT_EQ(closes.count(), 3);
}

TEST(EmojiIconPickerTest, CurrentBlockAndClearFollowTheCurrentIcon) {
    app::EmojiIconPicker none(std::nullopt);
    EXPECT_FALSE(none.clearButton()->isVisibleTo(&none));
    EXPECT_FALSE(none.sectionTitles().contains("CURRENT"));
    // An icon that is set but empty can still be cleared, yet there is nothing to draw as the
    // current one, so the two parts follow different conditions.
    app::EmojiIconPicker empty(QString{});
    EXPECT_TRUE(empty.clearButton()->isVisibleTo(&empty));
    EXPECT_FALSE(empty.sectionTitles().contains("CURRENT"));
    // An emoji that the catalogue does not have is still shown as current, but no cell can be
    // marked for it.
    app::EmojiIconPicker foreign(QStringLiteral("🦄"));
    EXPECT_TRUE(foreign.sectionTitles().contains("CURRENT"));
    EXPECT_TRUE(foreign.highlightedSymbols().isEmpty());
}

} // namespace
} // namespace cadrel::test
