#include "LibraryWindowFixture.h"

#include "app/common/FocusedValues.h"
#include "app/common/LibraryIndex.h"
#include "app/common/PromptCopier.h"
#include "app/common/ToastOverlay.h"
#include "app/common/ToolbarScopeTitle.h"
#include "app/library-model/PromptListFilters.h"
#include "app/library/BulkActionBar.h"
#include "app/library/LibraryEmptyStateView.h"
#include "app/library/LibraryPanePlaceholder.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptFilterPopover.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListRowDelegate.h"
#include "app/library/PromptListView.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/ShellLibraryViews.h"
#include "app/sidebar/CollectionTreeRow.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarView.h"
#include "core/models/OutputType.h"
#include "core/store/CachedCollection.h"
#include "tests/support/DeleteQuestion.h"
#include "tests/support/FileReplacements.h"
#include "tests/support/LongTextProbe.h"
#include "tests/theme/Contrast.h"
#include "theme/AppColors.h"
#include "theme/SystemColors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace cadrel::test {
namespace {

using app::LibrarySplitView;

class LibrarySplitViewTest : public LibraryWindowFixture {
protected:
    LibrarySplitViewTest() { app::ShellLibraryViews::registerInto(views, nullptr, nullptr); }

    void open() {
        view = std::make_unique<LibrarySplitView>(services());
        view->resize(1100, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    app::PromptListView* list() { return view->promptList(); }
    app::LibraryWindowState& s() { return view->controller().state(); }

    // Pastes `query` into the search of a library it matches nothing in; the no-results title, once
    // laid out (null when something failed).
    QLabel* noResultsTitleAfterPasting(const QString& query) {
        addPrompt(1, [](Attributes& a) { a.title = "Alpha"; });
        open();
        QGuiApplication::clipboard()->setText(query);
        list()->searchField()->setFocus();
        list()->searchField()->paste();
        EXPECT_EQ(s().searchQuery(), query);
        if (!list()->emptyStateView())
            return nullptr;
        auto* title = list()->emptyStateView()->findChild<QLabel*>("title");
        if (!title || !QTest::qWaitFor([&] { return title->isVisible() && title->width() > 0; }, 10000))
            return nullptr;
        return title;
    }

    // Expects `measure`, given the list as painted and the first row's place in it, to find 4.5:1 in
    // light and dark, with the row selected and not, the row shown in the list of `scope`.
    void expectReadsInEveryRowState(const std::function<double(const QImage&, const QRect&)>& measure,
                                    app::LibraryScope scope = app::LibraryScope::all) {
        const QPalette before = QApplication::palette();
        for (const theme::Appearance appearance : {theme::Appearance::light, theme::Appearance::dark}) {
            QApplication::setPalette(theme::SystemColors::palette(appearance));
            open();
            s().setSelectedScope(scope);
            for (const bool selected : {false, true}) {
                if (selected)
                    list()->list()->setCurrentIndex(list()->model()->index(0));
                QApplication::processEvents();
                QListView* rows = list()->list();
                const QImage image = rows->viewport()->grab().toImage();
                EXPECT_GE(measure(image, rows->visualRect(list()->model()->index(0)) & image.rect()), 4.5)
                    << (appearance == theme::Appearance::dark ? "dark" : "light")
                    << (selected ? ", selected" : "");
            }
        }
        QApplication::setPalette(before);
    }

    std::unique_ptr<LibrarySplitView> view;
};

TEST_F(LibrarySplitViewTest, ShowsTheLibraryAndPullsOnceWhenShown) {
    addPrompt(1, [](Attributes& a) { a.title = "Alpha"; });
    addPrompt(2, [](Attributes& a) {
        a.title = "Beta";
        a.tagsJSON = R"(["x","y","z","w"])";
    });
    open();
    EXPECT_EQ(m_sync.pulls, 1);
    view->hide();
    view->show();
    EXPECT_EQ(m_sync.pulls, 1);
    EXPECT_EQ(list()->model()->rowCount(), 2);
    EXPECT_EQ(list()->headerCount()->text(), "2 prompts");
    EXPECT_EQ(list()->footerCount()->text(), "2 items");
    EXPECT_EQ(list()->syncStatus()->text(), "Synced");
    EXPECT_EQ(list()->scopeTitle()->title(), "All Prompts");
    EXPECT_EQ(list()->scopeTitle()->icon(), "tray.full");
    EXPECT_EQ(view->detail()->title(), "Select a prompt");

    // Changes being sent are not "Synced" yet.
    m_sync.draining = true;
    emit m_sync.isDrainingChanged(true);
    EXPECT_EQ(list()->syncStatus()->text(), "Syncing…");
    m_sync.draining = false;
    emit m_sync.isDrainingChanged(false);
    EXPECT_EQ(list()->syncStatus()->text(), "Synced");

    // A pull running shows in the footer.
    m_sync.setState(true, QString("old error"));
    EXPECT_EQ(list()->syncStatus()->text(), "Syncing…");
}

TEST_F(LibrarySplitViewTest, SearchFieldFiltersAndSelectionShowsTheDetail) {
    addPrompt(1, [](Attributes& a) { a.title = "Alpha"; });
    addPrompt(2, [](Attributes& a) { a.title = "Beta"; });
    open();
    QTest::keyClicks(list()->searchField(), "alp");
    EXPECT_EQ(s().searchQuery(), "alp");
    ASSERT_EQ(list()->model()->rowCount(), 1);
    list()->list()->setCurrentIndex(list()->model()->index(0));
    EXPECT_EQ(s().selectedPromptID(), 1);
    EXPECT_EQ(view->detail()->title(), "Alpha");

    // Filtered out: the selection stays, the detail shows its placeholder.
    list()->searchField()->setText("zzz");
    EXPECT_EQ(s().selectedPromptID(), 1);
    EXPECT_EQ(view->detail()->title(), "Select a prompt");
    ASSERT_TRUE(list()->emptyStateView());
    EXPECT_EQ(list()->emptyStateView()->state().kind, app::LibraryEmptyState::Kind::noFilterResults);
    EXPECT_EQ(list()->headerCount()->text(), "0 prompts");
    auto* title = list()->emptyStateView()->findChild<QLabel*>("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QString::fromUtf8("No matches for \u201czzz\u201d"));
    // With room in the column the title stays on one line, and the state sits in the middle.
    QWidget* empty = list()->emptyStateView();
    QTest::qWait(0);
    EXPECT_EQ(title->height(), title->heightForWidth(title->width()));
    EXPECT_LE(title->heightForWidth(title->width()), 2 * title->fontMetrics().height() - 1);
    QRect content;
    for (QWidget* child : empty->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        content |= child->geometry();
    EXPECT_NEAR(content.center().y(), empty->rect().center().y(), 2);
}

// A long text pasted into the search that matches nothing: the no-results title shows the start of
// it in a few lines, and the icon, title and "Clear filters" stay whole and apart. The search
// itself is the whole text.
TEST_F(LibrarySplitViewTest, ALongPastedSearchWithoutMatchesShowsItsStartAboveClearFilters) {
    QLabel* title = noResultsTitleAfterPasting(QString("abc ").repeated(2000));
    ASSERT_TRUE(title);
    QWidget* empty = list()->emptyStateView();
    EXPECT_TRUE(title->text().startsWith(QString::fromUtf8("No matches for \u201cabc abc")))
        << title->text().left(40).toStdString();
    EXPECT_LE(title->heightForWidth(title->width()), 4 * title->fontMetrics().height());
    const QList<QWidget*> parts = empty->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* part : parts) {
        if (!part->isVisible())
            continue;
        EXPECT_TRUE(empty->rect().contains(part->geometry())) << part->metaObject()->className();
        for (QWidget* other : parts) {
            if (other != part && other->isVisible()) {
                EXPECT_FALSE(other->geometry().intersects(part->geometry()))
                    << part->metaObject()->className();
            }
        }
    }
}

// A pasted search with no blank has no place to wrap: its start ends in "…" within the column
// instead of running past both edges of the title.
TEST_F(LibrarySplitViewTest, AnUnbrokenPastedSearchWithoutMatchesEndsWithinTheTitle) {
    QLabel* title = noResultsTitleAfterPasting(QString("abc").repeated(14000));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->text().startsWith(QString::fromUtf8("No matches for \u201cabcabc")));
    EXPECT_TRUE(title->text().contains(QString::fromUtf8("\u2026")));
    EXPECT_LE(title->minimumSizeHint().width(), title->width()) << "a line of the title runs past its edges";
}

// A keystroke that drops rows in many separate places (told to the list as one change) and a
// backspace that brings them back keep the list's current row on the selected prompt, and the
// arrow keys go on from there.
TEST_F(LibrarySplitViewTest, ScatteredRowsComeAndGoAroundTheSelection) {
    for (qint64 id = 1; id <= 120; ++id)
        addPrompt(id, [id](Attributes& a) {
            a.title = QStringLiteral("%1 %2").arg(id % 2 ? "Drop" : "Keep").arg(id);
        });
    open();
    QListView* rows = list()->list();
    const auto currentId = [&] {
        return rows->currentIndex().data(app::PromptListModel::PromptIdRole).toLongLong();
    };
    const QModelIndex keep40 = list()->model()->index(list()->model()->rowOf(40));
    rows->setCurrentIndex(keep40);
    ASSERT_EQ(s().selectedPromptID(), 40);

    QTest::keyClicks(list()->searchField(), "keep");
    ASSERT_EQ(list()->model()->rowCount(), 60);
    EXPECT_EQ(currentId(), 40);
    EXPECT_TRUE(rows->selectionModel()->isSelected(rows->currentIndex()));
    const qint64 below = list()->model()->promptAt(rows->currentIndex().row() + 1)->id();
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(s().selectedPromptID(), below);
    QTest::keyClick(rows, Qt::Key_Up);
    EXPECT_EQ(s().selectedPromptID(), 40);

    list()->searchField()->clear();
    ASSERT_EQ(list()->model()->rowCount(), 120);
    EXPECT_EQ(currentId(), 40);
    EXPECT_EQ(s().selectedPromptID(), 40);
}

TEST_F(LibrarySplitViewTest, EmptyLibraryShowsTheWelcomeAndScopesTheirTexts) {
    open();
    ASSERT_TRUE(list()->emptyStateView());
    EXPECT_EQ(list()->emptyStateView()->state().kind, app::LibraryEmptyState::Kind::firstRunSignedIn);
    addPrompt(1);
    QTest::mouseClick(view->sidebar()->scopeRow(app::LibraryScope::favorites), Qt::LeftButton);
    EXPECT_EQ(s().selectedScope(), app::LibraryScope::favorites);
    EXPECT_EQ(list()->scopeTitle()->title(), "Favorites");
    ASSERT_TRUE(list()->emptyStateView());
    EXPECT_EQ(list()->emptyStateView()->state().kind, app::LibraryEmptyState::Kind::scopeEmpty);
}

TEST_F(LibrarySplitViewTest, CopyButtonCopiesTheRowAndMarksIt) {
    addPrompt(1, [](Attributes& a) { a.promptText = "copied body"; });
    open();
    const QRect row = list()->list()->visualRect(list()->model()->index(0));
    QTest::mouseClick(list()->list()->viewport(), Qt::LeftButton, {},
                      app::PromptListRowDelegate::copyButtonRect(row).center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied body");
    EXPECT_EQ(s().copiedPromptID(), 1);
    EXPECT_TRUE(list()->model()->index(0).data(app::PromptListModel::JustCopiedRole).toBool());
    EXPECT_EQ(backend.copies, QList<qint64>{1});
}

// The row's variable count ("{} 2"), small indigo words, reads at 4.5:1 on the row as painted, selected
// or not, in light and dark.
TEST_F(LibrarySplitViewTest, VariableCountReadsInEveryRowState) {
    addPrompt(1, [](Attributes& a) {
        a.promptText = QStringLiteral("Write {{topic}} for {{reader}}");
        a.hasVariables = true;
    });
    // The strongest indigo pixel of the row against the colour most of the row holds.
    expectReadsInEveryRowState([](const QImage& image, const QRect& row) {
        const QHash<QRgb, int> counts = colourCounts(image, row);
        const QRgb ground = groundOf(counts);
        double strongest = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const QColor c(it.key());
            const bool indigo =
                c.blue() > c.red() + 40 && c.blue() > c.green() + 40 && std::abs(c.red() - c.green()) <= 16;
            if (indigo)
                strongest = std::max(strongest, contrast(c, QColor(ground)));
        }
        return strongest;
    });
}

// The row's model name and use count, small grey words on the line under the title, read at 4.5:1
// on the row as painted, selected or not, in light and dark.
TEST_F(LibrarySplitViewTest, ModelAndUseCountReadInEveryRowState) {
    addPrompt(1, [](Attributes& a) {
        a.model = QStringLiteral("claude-sonnet");
        a.copyCount = 12;
    });
    // The lower part of the row holds the metadata line alone: the title stands above it.
    expectReadsInEveryRowState([](const QImage& image, const QRect& row) {
        return textContrast(image, row.adjusted(0, row.height() * 11 / 20, 0, 0));
    });
}

// A draft's "DRAFT" badge, small amber words on the badge's amber fill, reads at 4.5:1 on the row as
// painted, selected or not, in light and dark.
TEST_F(LibrarySplitViewTest, DraftBadgeReadsInEveryRowState) {
    addPrompt(1, [](Attributes& a) { a.isDraft = true; });
    expectReadsInEveryRowState(
        [this](const QImage& image, const QRect& row) {
            // The badge is where the row holds its fill: the amber background over the row's ground.
            const QHash<QRgb, int> counts = colourCounts(image, row);
            const QRgb ground = groundOf(counts);
            const QColor fill = over(theme::AppColors::amberBackground().resolve(list()), QColor(ground));
            const auto near = [](const QColor& a, const QColor& b) {
                return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                       std::abs(a.blue() - b.blue()) <= 2;
            };
            QRect badge;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x <= row.right(); ++x)
                    if (near(image.pixelColor(x, y), fill))
                        badge |= QRect(x, y, 1, 1);
            EXPECT_GE(badge.width(), 20);
            EXPECT_GE(badge.height(), 8);
            return textContrast(image, badge);
        },
        app::LibraryScope::drafts);
}

TEST_F(LibrarySplitViewTest, ListDensityChangesRowHeightsAtOnce) {
    addPrompt(1);
    addPrompt(2, [](Attributes& a) {
        a.promptDescription = QStringLiteral("A description");
        a.tagsJSON = QStringLiteral(R"(["work"])");
    });
    open();
    const auto heights = [&] {
        return QList<int>{list()->list()->visualRect(list()->model()->index(0)).height(),
                          list()->list()->visualRect(list()->model()->index(1)).height()};
    };
    const QList<int> regular = heights();
    ASSERT_GT(regular[0], 0);
    // Each row's padding changes by the same amount above and below, whatever its content.
    const struct {
        app::ListDensity density;
        int change;
    } cases[] = {{app::ListDensity::compact, -10},
                 {app::ListDensity::comfortable, 12},
                 {app::ListDensity::regular, 0}};
    for (const auto& c : cases) {
        settings.setListDensity(c.density);
        const QList<int> expected{regular[0] + c.change, regular[1] + c.change};
        EXPECT_TRUE(waitUntil([&] { return heights() == expected; })) << int(c.density);
    }
}

// The list lays its rows out again only when a saved prompt's row needs another height; either
// way every row ends up where the heights above it put it.
TEST_F(LibrarySplitViewTest, ASavedPromptsRowTakesItsNewHeight) {
    addPrompt(1);
    addPrompt(2);
    open();
    const auto rect = [&](int row) { return list()->list()->visualRect(list()->model()->index(row)); };
    const int plain = rect(0).height();
    ASSERT_GT(plain, 0);
    ASSERT_EQ(rect(1).top(), rect(0).bottom() + 1);
    const core::CachedPromptPtr top = list()->model()->promptAt(0);

    top->setFavorite(true); // the same height
    m_store->save();
    ASSERT_TRUE(waitUntil([&] { return list()->model()->promptAt(0)->favorite(); }));
    EXPECT_EQ(rect(0).height(), plain);
    EXPECT_EQ(rect(1).top(), rect(0).bottom() + 1);

    top->setPromptDescription(QStringLiteral("Now with a description"));
    m_store->save();
    EXPECT_TRUE(waitUntil([&] { return rect(0).height() > plain; }));
    EXPECT_TRUE(waitUntil([&] { return rect(1).top() == rect(0).bottom() + 1; }));
    EXPECT_EQ(rect(1).height(), plain);
}

TEST_F(LibrarySplitViewTest, ContextMenuOffersTrashActionsByScope) {
    addPrompt(1, [](Attributes& a) { a.favorite = true; });
    addPrompt(2, [](Attributes& a) { a.deletedAt = "2026-03-02T00:00:00Z"; });
    open();
    const auto texts = [&](qint64 id) {
        std::unique_ptr<QMenu> menu(list()->contextMenuFor(id, nullptr));
        QStringList t;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator())
                t << a->iconText(); // the text as shown: "&" would make a mnemonic
        }
        return t;
    };
    EXPECT_EQ(texts(1), (QStringList{"Copy", "Fill Variables & Copy…", "Duplicate", "Open in New Window",
                                     "Unfavorite", "Pin", "Archive", "Move to Trash"}));
    s().setSelectedScope(app::LibraryScope::trash);
    EXPECT_EQ(texts(2).mid(4), (QStringList{"Favorite", "Pin", "Archive", "Restore", "Delete Permanently"}));

    // Moving to the trash from the menu asks first: Cancel keeps the row; agreeing removes it
    // from the list and asks for the drain.
    s().setSelectedScope(app::LibraryScope::all);
    std::unique_ptr<QMenu> menu(list()->contextMenuFor(1, nullptr));
    menu->actions().last()->trigger();
    ASSERT_TRUE(answerDeleteQuestion(view.get(), false));
    EXPECT_FALSE(m_store->prompt(1)->deletedAt());
    menu->actions().last()->trigger();
    ASSERT_TRUE(answerDeleteQuestion(view.get(), true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 0; }, 5000));
    EXPECT_EQ(m_sync.drains, 1);
}

// Return in the question before a prompt goes to the trash answers nothing: it neither cancels
// nor deletes. Escape cancels.
TEST_F(LibrarySplitViewTest, ReturnInTheTrashQuestionPressesNeitherButton) {
    addPrompt(1);
    open();
    std::unique_ptr<QMenu> menu(list()->contextMenuFor(1, nullptr));
    menu->actions().last()->trigger();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        return (box = view->findChild<QMessageBox*>("deleteConfirmation")) != nullptr && box->isVisible();
    }));
    QPointer<QMessageBox> alive(box);
    for (QAbstractButton* button : box->buttons()) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QCoreApplication::processEvents();
        ASSERT_TRUE(alive && alive->isVisible()) << button->text().toStdString();
    }
    EXPECT_FALSE(m_store->prompt(1)->deletedAt());
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !alive || !alive->isVisible(); }));
    EXPECT_FALSE(m_store->prompt(1)->deletedAt());
    EXPECT_EQ(m_sync.drains, 0);
}

// The question names the prompt by its title as typed: a title that looks like markup is not
// taken as markup (it showed "Move “under a" underlined, the rest gone).
TEST_F(LibrarySplitViewTest, TheTrashQuestionShowsATitleThatLooksLikeMarkupAsTyped) {
    addPrompt(1, [](Attributes& a) { a.title = "<u>under</u> a<b &amp; c"; });
    open();
    std::unique_ptr<QMenu> menu(list()->contextMenuFor(1, nullptr));
    menu->actions().last()->trigger();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        return (box = view->findChild<QMessageBox*>("deleteConfirmation")) != nullptr && box->isVisible();
    }));
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(QAccessible::Name),
              QString::fromUtf8("Move \u201C<u>under</u> a<b &amp; c\u201D to Trash?"));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(m_store->prompt(1)->deletedAt());
}

TEST_F(LibrarySplitViewTest, BulkModeSelectsRowsAndActsOnThem) {
    for (qint64 id : {1, 2, 3})
        addPrompt(id);
    open();
    EXPECT_FALSE(list()->bulkBar()->isVisible());
    list()->bulkToggle()->click();
    EXPECT_TRUE(s().bulkMode());
    EXPECT_EQ(list()->bulkToggle()->text(), "Done");
    EXPECT_TRUE(list()->bulkBar()->isVisible());
    EXPECT_FALSE(list()->bulkBar()->trashButton()->isEnabled());
    EXPECT_EQ(list()->list()->selectionMode(), QAbstractItemView::MultiSelection);

    auto* selection = list()->list()->selectionModel();
    selection->select(list()->model()->index(0), QItemSelectionModel::Select);
    selection->select(list()->model()->index(2), QItemSelectionModel::Select);
    EXPECT_EQ(s().bulkSelection(), (QSet<qint64>{3, 1}));
    EXPECT_TRUE(list()->bulkBar()->trashButton()->isEnabled());
    EXPECT_EQ(list()->bulkBar()->archiveButton()->text(), "Archive");

    list()->bulkBar()->trashButton()->click();
    ASSERT_TRUE(answerDeleteQuestion(view.get(), true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 1; }, 5000));
    EXPECT_TRUE(s().bulkSelection().isEmpty());
    EXPECT_TRUE(s().bulkMode());
    list()->bulkToggle()->click();
    EXPECT_FALSE(list()->bulkBar()->isVisible());
}

TEST_F(LibrarySplitViewTest, FilterPopoverEditsFiltersInPlace) {
    addPrompt(1, [](Attributes& a) {
        a.favorite = true;
        a.model = "gpt";
    });
    addPrompt(2);
    open();
    list()->filterButton()->click();
    ASSERT_TRUE(list()->filterPopover());
    app::PromptFilterPopover* popover = list()->filterPopover();
    EXPECT_EQ(popover->summaryText(), "2 results");
    QToolButton* favorites = nullptr;
    for (QToolButton* b : popover->findChildren<QToolButton*>()) {
        if (b->text().endsWith("Favorites"))
            favorites = b;
    }
    ASSERT_TRUE(favorites);
    ASSERT_TRUE(popover->isVisible());
    const int openHeight = popover->height();
    ASSERT_GT(openHeight, 200);
    favorites->click();
    EXPECT_TRUE(s().listFilters().favoritesOnly);
    EXPECT_EQ(list()->model()->rowCount(), 1);
    EXPECT_EQ(popover->summaryText(), "1 active filter · 1 result");
    EXPECT_EQ(list()->filterButton()->toolTip(), "1 filter active");
    // Rebuilt in place, the popover stays open at its height (it shrank to its frame, a grey line
    // under the filter button across the detail column).
    QApplication::processEvents();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_GE(popover->height(), openHeight);
}

// The filter popover's chosen chips, words on their colour's tint (each status and each output type),
// read at 4.5:1 on the chip as painted, in light and dark.
TEST_F(LibrarySplitViewTest, ChosenFilterChipsReadInLightAndDark) {
    addPrompt(1);
    const QPalette before = QApplication::palette();
    for (const theme::Appearance appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        open();
        for (const core::OutputType type : core::OutputTypes::allCases()) {
            app::PromptListFilters filters;
            filters.favoritesOnly = filters.sharedOnly = filters.hasVariables = filters.draftsOnly = true;
            filters.outputType = type;
            s().setListFilters(filters);
            // Opened anew for each type, as a user opens it with the filters set.
            s().setShowingFilterPopover(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            list()->filterButton()->click();
            app::PromptFilterPopover* popover = list()->filterPopover();
            ASSERT_TRUE(popover && popover->isVisible());
            QApplication::processEvents();
            const QImage image = popover->grab().toImage();
            int chosen = 0;
            for (QToolButton* chip : popover->findChildren<QToolButton*>()) {
                if (!chip->isChecked() || !chip->isVisible())
                    continue;
                ++chosen;
                chip->ensurePolished();
                // The chip's fill as painted: the colour most of it holds.
                const QRgb fill =
                    groundOf(colourCounts(image, QRect(chip->mapTo(popover, QPoint(0, 0)), chip->size())));
                EXPECT_GE(contrast(chip->palette().color(QPalette::ButtonText), QColor(fill)), 4.5)
                    << chip->text().toStdString();
            }
            EXPECT_EQ(chosen, 5) << "four statuses and the type";
        }
    }
    QApplication::setPalette(before);
}

// The rules between the popover's groups are hairlines, not lines in the text colour, in light and
// dark.
TEST_F(LibrarySplitViewTest, TheFilterPopoversDividersAreHairlinesInLightAndDark) {
    addPrompt(1);
    const QPalette before = QApplication::palette();
    for (const theme::Appearance appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        open();
        list()->filterButton()->click();
        app::PromptFilterPopover* popover = list()->filterPopover();
        ASSERT_TRUE(popover && popover->isVisible());
        QApplication::processEvents();
        EXPECT_EQ(hardRules(popover->content()->grab().toImage()), QList<int>{});
        s().setShowingFilterPopover(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication::setPalette(before);
}

TEST_F(LibrarySplitViewTest, PublishesWindowActionsAndTheVisibleSelectedPrompt) {
    addPrompt(1, [](Attributes& a) { a.title = "Alpha"; });
    addPrompt(2, [](Attributes& a) { a.title = "Beta"; });
    app::FocusedValues focused(false);
    view = std::make_unique<LibrarySplitView>(services(&focused));
    view->show();
    focused.setKeyWindow(view.get());
    ASSERT_TRUE(focused.libraryWindowActions());
    EXPECT_FALSE(focused.promptActions()) << "nothing selected";

    s().setSelectedPromptID(1);
    ASSERT_TRUE(focused.promptActions());
    EXPECT_EQ(focused.promptActions()->promptId, 1);
    focused.promptActions()->toggleFavorite();
    EXPECT_TRUE(m_store->prompt(1)->favorite());
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused.promptActions()->favorite; }, 5000));

    s().setSearchQuery("Beta");
    EXPECT_FALSE(focused.promptActions()) << "the selected prompt is filtered out";

    focused.libraryWindowActions()->newPrompt();
    EXPECT_TRUE(s().creatingNewPrompt());
    focused.libraryWindowActions()->openFilters();
    EXPECT_TRUE(s().showingFilterPopover());
}

// The composition root's registrations fill the columns; whatever is not registered keeps its
// placeholder.
TEST_F(LibrarySplitViewTest, RegisteredViewsFillTheDetailColumnAndSectionPanes) {
    using Registry = app::LibraryViewRegistry;
    addPrompt(1, [](Attributes& a) { a.title = "Alpha"; });
    QList<std::pair<Registry::DetailMode, qint64>> asked;
    views.setDetail(Registry::DetailMode::view, [&](const Registry::DetailRequest& r, QWidget* parent) {
        asked.append({r.mode, r.prompt->id()});
        auto* label = new QLabel(QStringLiteral("detail of ") + r.prompt->title(), parent);
        label->setObjectName("registeredDetail");
        return label;
    });
    views.setSectionPane(app::LibrarySection::stitches, [](app::LibraryWindowController&, QWidget* parent) {
        auto* pane = new QLabel(QStringLiteral("stitches"), parent);
        pane->setObjectName("registeredStitches");
        return pane;
    });
    open();
    EXPECT_EQ(view->detailWidget(), view->detail()) << "nothing selected";

    s().setSelectedPromptID(1);
    auto* shown = qobject_cast<QLabel*>(view->detailWidget());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), "detail of Alpha");
    s().setSearchQuery("Alp");
    EXPECT_EQ(view->detailWidget(), shown) << "the same prompt keeps its view";
    EXPECT_EQ(asked.size(), 1);

    s().setEditingPromptID(1);
    EXPECT_EQ(view->detailWidget(), view->detail()) << "no editor registered";
    EXPECT_EQ(view->detail()->title(), "Edit Prompt");

    s().setSection(app::LibrarySection::stitches);
    EXPECT_TRUE(view->findChild<QLabel*>("registeredStitches")->isVisible());
    EXPECT_EQ(view->detail()->title(), "Stitches");
}

// An accented letter is written either as one character or as a letter followed by a combining
// mark (text from macOS, from some keyboards and PDFs); both read the same, so a query typed either
// way finds the text written either way, in the library's search field and in the palette. A
// letter without its accent is another letter.
TEST_F(LibrarySplitViewTest, SearchFindsAccentsWrittenEitherWay) {
    addPrompt(1, [](Attributes& a) {
        a.title = QString::fromUtf8("Cafe\u0301 menu");
        a.promptText = "Order list";
    });
    addPrompt(2, [](Attributes& a) {
        a.title = "Morning notes";
        a.promptText = QString::fromUtf8("Send the r\u00e9sum\u00e9 today");
    });
    addPrompt(3, [](Attributes& a) {
        a.title = "Plain cafe";
        a.promptText = "No accents";
    });
    open();
    const struct {
        QString query;
        QSet<qint64> found;
    } cases[] = {
        {QString::fromUtf8("caf\u00e9"), {1}},        {QString::fromUtf8("cafe\u0301"), {1}},
        {QString::fromUtf8("CAF\u00c9 M"), {1}},      {QString::fromUtf8("re\u0301sume\u0301"), {2}},
        {QString::fromUtf8("R\u00c9SUM\u00c9"), {2}}, {"cafe", {3}},
    };
    // One key per character, as a keyboard or an input method sends them (QTest types ASCII only).
    const auto typeInto = [](QLineEdit* field, const QString& text) {
        field->clear();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        typeInto(list()->searchField(), c.query);
        ASSERT_EQ(s().searchQuery(), c.query);
        QSet<qint64> shown;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            shown.insert(list()->model()->index(row).data(app::PromptListModel::PromptIdRole).toLongLong());
        EXPECT_EQ(shown, c.found) << "library search";
    }
    list()->searchField()->clear();

    s().setShowing(app::LibrarySheet::commandPalette, true);
    auto* palette = view->findChild<app::CommandPalette*>();
    ASSERT_TRUE(palette);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        typeInto(palette->searchField(), c.query);
        QSet<qint64> listed;
        for (const app::CommandPaletteModel::Item& item : palette->model()->items()) {
            if (item.id.startsWith("prompt:"))
                listed.insert(item.id.mid(7).toLongLong());
        }
        EXPECT_EQ(listed, c.found) << "palette";
    }
}

// A line end is one line end however it was written: text copied out of the prompt view (which
// gives line feeds) or from another program (CR LF) and pasted into the search field finds the
// prompt whose lines end in CR LF, in a lone CR or in a line feed, in the list and in the palette.
TEST_F(LibrarySplitViewTest, SearchFindsTextAcrossALineEndWrittenAnyWay) {
    addPrompt(1, [](Attributes& a) {
        a.title = "Windows notes";
        a.promptText = "first line\r\nsecond line\r\n";
    });
    addPrompt(2, [](Attributes& a) {
        a.title = "Old Mac notes";
        a.promptText = "alpha\rbeta";
        a.promptDescription = "one\r\ntwo";
    });
    addPrompt(3, [](Attributes& a) {
        a.title = "Unix notes";
        a.promptText = "gamma\ndelta";
    });
    open();
    // The palette looks in titles and texts only, not in descriptions.
    const struct {
        QString pasted;
        QSet<qint64> found;
        QSet<qint64> inPalette;
    } cases[] = {
        {"line\nsecond", {1}, {1}},   {"LINE\r\nSecond", {1}, {1}}, {"line\rsecond", {1}, {1}},
        {"alpha\nbeta", {2}, {2}},    {"alpha\r\nbeta", {2}, {2}},  {"one\ntwo", {2}, {}},
        {"gamma\r\ndelta", {3}, {3}}, {"gamma\rdelta", {3}, {3}},   {"line second", {}, {}},
        {"line\n\nsecond", {}, {}},
    };
    const auto paste = [](QLineEdit* field, const QString& text) {
        field->clear();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.pasted).replace('\r', "\\r").replace('\n', "\\n").toStdString());
        paste(list()->searchField(), c.pasted);
        ASSERT_EQ(s().searchQuery(), c.pasted) << "the field keeps what was pasted";
        QSet<qint64> shown;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            shown.insert(list()->model()->index(row).data(app::PromptListModel::PromptIdRole).toLongLong());
        EXPECT_EQ(shown, c.found) << "library search";
    }
    list()->searchField()->clear();

    s().setShowing(app::LibrarySheet::commandPalette, true);
    auto* palette = view->findChild<app::CommandPalette*>();
    ASSERT_TRUE(palette);
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.pasted).replace('\r', "\\r").replace('\n', "\\n").toStdString());
        paste(palette->searchField(), c.pasted);
        QSet<qint64> listed;
        for (const app::CommandPaletteModel::Item& item : palette->model()->items()) {
            if (item.id.startsWith("prompt:"))
                listed.insert(item.id.mid(7).toLongLong());
        }
        EXPECT_EQ(listed, c.inPalette) << "palette";
    }
}

// A title and a description of two megabytes with no blank (pasted data, a base64 blob): the list
// and the palette find them and paint their rows without holding the window's thread (eliding the
// whole text took seconds at every paint, so each key typed froze the window).
TEST_F(LibrarySplitViewTest, ATitleOrDescriptionOfMegabytesKeepsTheListAndPaletteResponsive) {
    const QString longTitle = unbrokenText(2 * 1024 * 1024, 3);
    const QString longDescription = unbrokenText(2 * 1024 * 1024, 4);
    addPrompt(1, [&](Attributes& a) { a.title = longTitle; });
    addPrompt(2, [&](Attributes& a) {
        a.title = "Notes";
        a.promptDescription = longDescription;
    });
    addPrompt(3, [](Attributes& a) { a.title = "Short"; });
    QWidget beside;
    auto* turns = new PaintProbe(&beside);
    open();
    PaintProbe* rows = PaintProbe::of(list()->list());
    ASSERT_TRUE(rows->settles([&] { list()->list()->viewport()->update(); }));
    const QString inDescription = longDescription.mid(1024 * 1024, 16).toLower();
    ASSERT_TRUE(rows->settles([&] { QTest::keyClicks(list()->searchField(), inDescription); }, 30000,
                              [&] { return list()->model()->rowCount() == 1; }));
    EXPECT_EQ(list()->model()->index(0).data(app::PromptListModel::PromptIdRole).toLongLong(), 2);
    ASSERT_TRUE(rows->settles([&] { list()->searchField()->clear(); }, 30000,
                              [&] { return list()->model()->rowCount() == 3; }));

    s().setShowing(app::LibrarySheet::commandPalette, true);
    auto* palette = view->findChild<app::CommandPalette*>();
    ASSERT_TRUE(palette);
    PaintProbe* items = PaintProbe::of(palette->list());
    ASSERT_TRUE(items->settles([&] { palette->list()->viewport()->update(); }));
    const QString inTitle = longTitle.mid(1024 * 1024, 16);
    ASSERT_TRUE(items->settles([&] { QTest::keyClicks(palette->searchField(), inTitle); }, 30000,
                               [&] { return palette->list()->count() == 1; }));
    EXPECT_EQ(palette->model()->items().value(0).id, "prompt:1");
    EXPECT_LT(turns->takeLongestGap(), kGenerousGapMs);
}

// A title with a line end in it (a drafted or imported prompt) is one line of the list's row and of
// the palette's: the line end shows as a space, where it made the line two and cut both in half.
TEST_F(LibrarySplitViewTest, ALineEndInATitleShowsAsASpaceInTheRows) {
    const QStringList lineEnds{"\n", "\r\n", "\r", QString(QChar::ParagraphSeparator),
                               QString(QChar::LineSeparator)};
    // Prompt 1 holds the text on one line; the others the same with each line end. All equal
    // otherwise, so each row is painted alike when the line end shows as a space.
    for (qsizetype i = 0; i <= lineEnds.size(); ++i) {
        const QString end = i == 0 ? QStringLiteral(" ") : lineEnds.at(i - 1);
        addPrompt(i + 1, [&](Attributes& a) {
            a.title = "Weekly" + end + "report";
            a.promptText = "Sum up the week";
            a.localModifiedAt = minutesAfterBase(1);
        });
    }
    open();
    QListView* rows = list()->list();
    ASSERT_EQ(list()->model()->rowCount(), lineEnds.size() + 1);
    const auto rowImages = [](QAbstractItemView* view, int count) {
        QApplication::processEvents();
        const QImage image = view->viewport()->grab().toImage();
        QMap<qint64, QImage> byId;
        for (int row = 0; row < count; ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            byId.insert(index.data(app::PromptListModel::PromptIdRole).toLongLong(),
                        image.copy(view->visualRect(index)));
        }
        return byId;
    };
    const QMap<qint64, QImage> painted = rowImages(rows, lineEnds.size() + 1);
    ASSERT_TRUE(painted.contains(1));
    for (qsizetype i = 1; i <= lineEnds.size(); ++i)
        EXPECT_TRUE(painted.value(i + 1) == painted.value(1)) << "list row, line end " << i;

    s().setShowing(app::LibrarySheet::commandPalette, true);
    auto* palette = view->findChild<app::CommandPalette*>();
    ASSERT_TRUE(palette);
    QTest::keyClicks(palette->searchField(), "weekly");
    ASSERT_TRUE(QTest::qWaitFor([&] { return palette->list()->count() == lineEnds.size() + 1; }, 5000));
    palette->list()->setCurrentRow(-1);
    palette->list()->clearSelection();
    QApplication::processEvents();
    const QImage items = palette->list()->viewport()->grab().toImage();
    QMap<QString, QImage> byId;
    for (int row = 0; row < palette->list()->count(); ++row)
        byId.insert(palette->model()->items().value(row).id,
                    items.copy(palette->list()->visualItemRect(palette->list()->item(row))));
    ASSERT_TRUE(byId.contains("prompt:1"));
    for (qsizetype i = 1; i <= lineEnds.size(); ++i)
        EXPECT_TRUE(byId.value(QStringLiteral("prompt:%1").arg(i + 1)) == byId.value("prompt:1"))
            << "palette row, line end " << i;
}

// "Sync now" in the palette pulls and then sends the outbox; choosing a prompt copies it and
// reports the copy without counting it as a use (no lastUsedAt, no copied marker in the list).
TEST_F(LibrarySplitViewTest, PaletteSyncsNowAndCopiesWithoutRecordingAUse) {
    addPrompt(1, [](Attributes& a) {
        a.title = "Alpha";
        a.promptText = "Alpha body";
    });
    open();
    const auto choose = [&](const QString& typed) {
        s().setShowing(app::LibrarySheet::commandPalette, true);
        auto* palette = view->findChild<app::CommandPalette*>();
        ASSERT_TRUE(palette);
        QTest::keyClicks(palette->searchField(), typed);
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s().isShowing(app::LibrarySheet::commandPalette); }, 5000));
    };
    choose("sync");
    EXPECT_EQ(m_sync.syncs, 1);
    EXPECT_EQ(m_sync.pulls, 1) << "only the pull of the first showing";

    choose("alpha");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Alpha body");
    EXPECT_EQ(backend.copies, QList<qint64>{1});
    EXPECT_FALSE(reopen()->prompt(1)->lastUsedAt());
    EXPECT_FALSE(s().copiedPromptID());
}

TEST_F(LibrarySplitViewTest, SheetsArePresentedByTheirFlagsAndResetWhenClosed) {
    open();
    s().setShowing(app::LibrarySheet::commandPalette, true);
    auto* palette = view->findChild<app::CommandPalette*>();
    ASSERT_TRUE(palette);
    QTest::keyClicks(palette->searchField(), "sign");
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    EXPECT_EQ(backend.signOuts, 1) << "Sign Out chosen in the palette";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s().isShowing(app::LibrarySheet::commandPalette); }, 5000));

    // A sheet of a part not built here shows its placeholder.
    s().setShowing(app::LibrarySheet::stats, true);
    auto* sheet = view->findChild<QDialog*>(QStringLiteral("sheet-%1").arg(int(app::LibrarySheet::stats)));
    ASSERT_TRUE(sheet);
    sheet->reject();
    EXPECT_FALSE(s().isShowing(app::LibrarySheet::stats));
}

TEST_F(LibrarySplitViewTest, SidebarRowsAndCollectionsChooseTheVisibleList) {
    addPrompt(1, [](Attributes& a) {
        a.title = "Alpha";
        a.favorite = true;
    });
    addPrompt(2, [](Attributes& a) { a.title = "Beta"; });
    core::CachedCollection::Attributes work;
    work.id = 5;
    work.name = "Work";
    work.localModifiedAt = QDateTime::currentDateTime();
    m_store->insert(std::make_shared<core::CachedCollection>(std::move(work)));
    m_store->save();
    backend.members = QList<core::Prompt>{FakeLibraryBackend::record(2, "Beta")};
    open();
    app::SidebarView* sidebar = view->sidebar();
    ASSERT_TRUE(sidebar);
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_EQ(sidebar->scopeRow(app::LibraryScope::all)->countText(), "2");
    EXPECT_TRUE(sidebar->scopeRow(app::LibraryScope::all)->isSelected());

    QTest::mouseClick(sidebar->scopeRow(app::LibraryScope::favorites), Qt::LeftButton);
    EXPECT_EQ(list()->model()->rowCount(), 1);
    EXPECT_EQ(list()->model()->index(0).data().toString(), "Alpha");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return sidebar->scopeRow(app::LibraryScope::favorites)->isSelected(); }));

    // The collection's members come from the service; the list shows only them.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sidebar->treeRows().size() == 1 && sidebar->treeRows().first()->isVisible(); }));
    QTest::mouseClick(sidebar->treeRows().first(), Qt::LeftButton, {}, QPoint(120, 13));
    EXPECT_EQ(s().selectedCollectionID(), 5);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return list()->model()->rowCount() == 1 && !backend.collectionFetches.isEmpty(); }));
    EXPECT_EQ(list()->model()->index(0).data().toString(), "Beta");
    EXPECT_EQ(backend.collectionFetches, QList<qint64>{5});

    // Stitches replaces the prompt list; a smart list brings it back and leaves the collection.
    QTest::mouseClick(sidebar->stitchesRow(), Qt::LeftButton);
    EXPECT_EQ(s().section(), app::LibrarySection::stitches);
    EXPECT_FALSE(list()->isVisible());
    QTest::mouseClick(sidebar->scopeRow(app::LibraryScope::all), Qt::LeftButton);
    EXPECT_FALSE(s().selectedCollectionID());
    EXPECT_TRUE(list()->isVisible());
    EXPECT_EQ(list()->model()->rowCount(), 2);

    // The window's sidebar toggle hides and shows it.
    view->windowActions().toggleSidebar();
    EXPECT_FALSE(sidebar->isVisible());
}

TEST_F(LibrarySplitViewTest, SidebarSignOutGoesThroughTheController) {
    open();
    // Signed out already ("Sign in" shows): the footer button leaves the session the same way.
    ASSERT_TRUE(view->sidebar()->signInButton()->isVisible());
    view->sidebar()->signInButton()->click();
    EXPECT_EQ(backend.signOuts, 0) << "queued until control is back in the event loop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return backend.signOuts == 1; }, 5000));

    QAction* signOut = view->sidebar()->accountMenuButton()->menu()->actions().last();
    ASSERT_EQ(signOut->text(), "Sign out");
    signOut->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return backend.signOuts == 2; }, 5000));
}

TEST_F(LibrarySplitViewTest, SidebarImportAndExportReachTheControllerHooks) {
    open();
    int imports = 0;
    int exports = 0;
    view->controller().importWithPanel = [&] { ++imports; };
    view->controller().exportLibrary = [&] { ++exports; };
    emit view->sidebar()->importLibraryRequested();
    emit view->sidebar()->exportLibraryRequested();
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(exports, 1);
}

TEST_F(LibrarySplitViewTest, ColumnWidthsComeBackAsTheUserLeftThem) {
    open();
    QSplitter* splitter = view->splitter();
    // Sane columns on a first start: none collapsed, the list wide enough for its whole toolbar.
    const QList<int> first = splitter->sizes();
    ASSERT_EQ(first.size(), 3);
    EXPECT_GE(first[1], LibrarySplitView::minimumListWidth);
    EXPECT_GE(first[1], list()->toolbarMinimumWidth());
    EXPECT_GE(first[2], LibrarySplitView::minimumDetailWidth);
    EXPECT_FALSE(splitter->childrenCollapsible());

    // The user widens the list by dragging the handle between list and detail.
    const int handle = splitter->handle(2)->x();
    QTest::mousePress(splitter->handle(2), Qt::LeftButton, {}, QPoint(2, 100));
    QTest::mouseMove(splitter->handle(2), QPoint(2 + 80, 100));
    QTest::mouseRelease(splitter->handle(2), Qt::LeftButton, {}, QPoint(2 + 80, 100));
    const QList<int> moved = splitter->sizes();
    ASSERT_NE(moved, first) << handle;

    // A new window (the next start) restores that split, not a squeezed one.
    view.reset();
    open();
    EXPECT_EQ(view->splitter()->sizes(), moved);

    // Squeezed to the smallest window, no column goes below its minimum.
    view->resize(900 - 2, 600);
    QTest::qWait(0);
    const QList<int> narrow = view->splitter()->sizes();
    EXPECT_GE(narrow[1], list()->toolbarMinimumWidth());
    EXPECT_GE(narrow[0], 220);
}

// Dragging a column's edge moves it on every step; the preferences file (synced to the disk on
// each save) is written once, when the handle is let go, at once: a program stopped right after
// keeps the widths.
TEST_F(LibrarySplitViewTest, AColumnDraggedIsSavedOnceWhenLetGo) {
    open();
    QSplitter* splitter = view->splitter();
    const QString path = defaults.filePath();
    const QString key = QString::fromLatin1(app::SettingsKeys::librarySplitterState);
    for (const int handleIndex : {1, 2}) {
        SCOPED_TRACE(handleIndex);
        QWidget* handle = splitter->handle(handleIndex);
        test::FileReplacements writes(path);
        const QList<int> before = splitter->sizes();
        // The handle follows the pointer: each step is placed from where the press was.
        const QPoint pressed = handle->mapToGlobal(QPoint(2, 100));
        const auto at = [&](int step) {
            // Both to the right: the first drag leaves the list at its minimum.
            return handle->mapFromGlobal(pressed + QPoint(step, 0));
        };
        QTest::mousePress(handle, Qt::LeftButton, {}, at(0));
        for (int step = 1; step <= 40; ++step) {
            QTest::mouseMove(handle, at(step));
            EXPECT_EQ(writes.look(), 0) << "step " << step;
        }
        EXPECT_NE(splitter->sizes(), before);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at(40));
        EXPECT_EQ(writes.look(), 1);
        EXPECT_EQ(app::UserDefaults(path).data(key), std::optional(splitter->saveState()));
        QCoreApplication::processEvents();
        EXPECT_EQ(writes.look(), 1);
    }
}

TEST_F(LibrarySplitViewTest, ImportMessagesUseTheSharedToastAndClearThemselves) {
    open();
    s().setImportToast(QStringLiteral("Imported 3 prompts"));
    app::ToastOverlay* toast = view->toast();
    EXPECT_EQ(toast->text(), "Imported 3 prompts");
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast->isShowing(); }, 5000));
    // The toast's own timing ends the message, and with it the window's import marker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s().importToast().has_value(); }, 10000));
    EXPECT_TRUE(toast->text().isEmpty() || !toast->isShowing());
}

TEST_F(LibrarySplitViewTest, FilterPopoverShowsEveryChipRowAndSortOptionWhole) {
    // Long tags make many chip rows; several models add rows too.
    for (qint64 id = 1; id <= 12; ++id) {
        addPrompt(id, [id](Attributes& a) {
            a.tagsJSON = QStringLiteral(R"(["a-rather-long-tag-%1","another-tag-%1"])").arg(id);
            a.model = QStringLiteral("model-%1").arg(id % 4);
        });
    }
    open();
    list()->filterButton()->click();
    app::PromptFilterPopover* popover = list()->filterPopover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    QWidget* page = popover->content();
    QTest::qWait(0);
    // Every chip and option lies inside the page, and no two overlap.
    QList<QRect> taken;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!qobject_cast<QToolButton*>(w) && !qobject_cast<QRadioButton*>(w) && !qobject_cast<QCheckBox*>(w))
            continue;
        if (!w->isVisible())
            continue;
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        EXPECT_TRUE(page->rect().contains(r)) << w->metaObject()->className();
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->metaObject()->className();
        for (const QRect& other : taken)
            EXPECT_FALSE(other.intersects(r)) << w->metaObject()->className();
        taken << r;
    }
    EXPECT_GE(taken.size(), 10 + 6);
    // The popover is never taller than the screen allows; the page scrolls instead.
    EXPECT_LE(popover->height(), popover->screen()->availableGeometry().height());
}
} // namespace
} // namespace cadrel::test
