#include "app/quickpanel/QuickPanelController.h"
#include "app/quickpanel/QuickPanelModel.h"
#include "app/quickpanel/QuickPanelResultList.h"
#include "app/quickpanel/QuickPanelVariableFillView.h"
#include "app/quickpanel/QuickPanelView.h"
#include "app/quickpanel/QuickPanelWindow.h"
#include "app/settings/AppSettings.h"
#include "app/settings/CopyBehavior.h"
#include "app/shell/WindowCoordinator.h"
#include "core/api/NotificationCenter.h"
#include "tests/quickpanel/QuickPanelFixture.h"
#include "tests/support/LongTextProbe.h"
#include "tests/support/WaitUntil.h"
#include "theme/PlainToolTip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace cadrel;
using namespace cadrel::app;
using cadrel::test::QuickPanelFixture;
using cadrel::test::waitUntil;
using QuickPanelSearch::ActionID;

TEST(QuickPanelController, ToggleShowsThenHidesTheSamePanel) {
    QuickPanelFixture f;
    QuickPanelController& controller = f.controller();
    QSignalSpy shown(&controller, &QuickPanelController::didShow);
    controller.toggle();
    ASSERT_TRUE(controller.isVisible());
    QuickPanelWindow* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.desktop->keptOffTaskbar.size(), 1);
    EXPECT_EQ(panel->width(), 720);
    EXPECT_TRUE(shown.wait(5000));
    EXPECT_TRUE(panel->view()->searchField()->hasFocus() || QGuiApplication::platformName() == "offscreen");

    controller.toggle();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(f.desktop->activated.isEmpty()); // the hot key hides without handing focus back
    controller.toggle();
    EXPECT_EQ(controller.panel(), panel);
}

TEST(QuickPanelController, RestoreFocusActivatesThePreviousWindowUnlessItIsOurs) {
    QuickPanelFixture f;
    f.desktop->active = 77;
    f.controller().show();
    f.controller().restoreFocus();
    EXPECT_FALSE(f.controller().isVisible());
    EXPECT_EQ(f.desktop->activated, QList<DesktopWindows::WindowId>{77});

    f.desktop->active = 5;
    f.desktop->ownWindows = {5};
    f.controller().show();
    f.controller().restoreFocus();
    EXPECT_EQ(f.desktop->activated.size(), 1);
}

TEST(QuickPanelController, ActionsHideAndOpenThroughTheWindowCoordinator) {
    QuickPanelFixture f;
    QStringList events;
    f.services->windowCoordinator()->setOpenWindowAction([&](const QString& id, std::optional<qint64> value) {
        events << id + (value ? QString::number(*value) : "");
    });
    f.services->windowCoordinator()->setOpenSettingsAction([&] { events << "settings"; });
    auto connection =
        QObject::connect(&core::NotificationCenter::instance(), &core::NotificationCenter::posted,
                         [&](const QString& name) { events << name; });
    struct Case {
        ActionID action;
        QStringList events;
    };
    const QList<Case> cases{
        {ActionID::newPrompt, {"main", "CadrelQuickPanelRequestNewPrompt"}},
        {ActionID::newFromAI, {"main", "CadrelQuickPanelRequestNewFromAI"}},
        {ActionID::openPlayground, {"main", "CadrelOpenPlaygroundPane"}},
        {ActionID::openSettings, {"settings"}},
        {ActionID::openLibrary, {"main"}},
    };
    for (const Case& c : cases) {
        events.clear();
        f.controller().show();
        f.controller().openAction(c.action);
        EXPECT_FALSE(f.controller().isVisible());
        EXPECT_EQ(events, c.events);
    }
    events.clear();
    f.controller().openInMain(9);
    EXPECT_EQ(events, QStringList{"promptDetail9"});
    QObject::disconnect(connection);
}

TEST(QuickPanelController, PanelFrameAndScreenChoice) {
    EXPECT_EQ(QuickPanelController::panelFrame({720, 440}, {0, 0, 1920, 1000}), QRect(600, 220, 720, 440));
    EXPECT_EQ(QuickPanelController::panelFrame({720, 440}, {1920, 30, 1280, 1000}),
              QRect(2200, 250, 720, 440));
    const QList<QuickPanelController::ScreenArea> screens{{{0, 0, 1920, 1080}, {0, 30, 1920, 1050}},
                                                          {{1920, 0, 1280, 1024}, {1920, 0, 1280, 990}}};
    EXPECT_EQ(QuickPanelController::screenArea(screens, 0, {2000, 10}), QRect(1920, 0, 1280, 990));
    EXPECT_EQ(QuickPanelController::screenArea(screens, 1, {-50, -50}), QRect(1920, 0, 1280, 990));
    EXPECT_EQ(QuickPanelController::screenArea(screens, std::nullopt, {-50, -50}), QRect(0, 30, 1920, 1050));
    // No screen at all: nothing to place the panel on, and nothing is dereferenced.
    EXPECT_EQ(QuickPanelController::screenArea({}, std::nullopt, {0, 0}), std::nullopt);
    EXPECT_EQ(QuickPanelController::screenArea({}, 0, {0, 0}), std::nullopt);
}

// The panel's keys, as the search field receives them.
TEST(QuickPanelView, KeysOfTheSearchField) {
    QuickPanelFixture f;
    f.addPrompt(1, "Alpha notes", "plain text");
    f.addPrompt(2, "Alpha {{topic}}", "Write about {{topic}}");
    f.model().setSignedIn(true);
    f.controller().show();
    QuickPanelView* view = f.controller().panel()->view();
    QLineEdit* field = view->searchField();
    QuickPanelModel& model = f.model();

    QTest::keyClicks(field, "alpha");
    EXPECT_EQ(model.query(), "alpha");
    EXPECT_EQ(model.selectedItemID(), "p2"); // Top Hit: the later modification
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(model.selectedItemID(), "p2"); // clamped at the top
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(model.selectedItemID(), "p1");
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(model.selectedItemID(), "p1"); // no actions match "alpha": clamped at the bottom
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(model.fillPromptID()); // a prompt without variables: Tab does nothing
    EXPECT_TRUE(field->hasFocus() || QGuiApplication::platformName() == "offscreen");
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(model.fillPromptID(), 2);
    model.fillCancelled();
    EXPECT_FALSE(model.fillPromptID());

    // Ctrl+Return opens the prompt instead of copying or filling.
    QSignalSpy opened(&model, &QuickPanelModel::openInMainRequested);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().first().toLongLong(), 2);

    // Escape clears, then hides.
    f.controller().show();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(model.query(), "");
    EXPECT_TRUE(f.controller().isVisible());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(f.controller().isVisible());
    EXPECT_TRUE(f.desktop->activated.isEmpty());
}

// Ctrl+1 to Ctrl+9 act on the result in that place, counted as the arrows walk the list, as Return
// does on it; a place past the last result does nothing.
TEST(QuickPanelView, CtrlAndADigitActsOnTheResultInThatPlace) {
    QuickPanelFixture f;
    f.addPrompt(1, "First", "one");
    f.addPrompt(2, "Second", "two");
    f.addPrompt(3, "Third {{x}}", "three {{x}}");
    f.model().setSignedIn(true);
    f.controller().show();
    QLineEdit* field = f.controller().panel()->view()->searchField();
    QTest::keyClicks(field, "t");
    QStringList places;
    for (int i = 0; i < 3; ++i) {
        places << f.model().selectedItemID().value_or(QString());
        QTest::keyClick(field, Qt::Key_Down);
    }
    ASSERT_TRUE(places.contains("p2") && places.contains("p3")) << places.join(',').toStdString();
    const auto digit = [&](const QString& id) { return Qt::Key(Qt::Key_1 + places.indexOf(id)); };
    QGuiApplication::clipboard()->setText("before");

    QTest::keyClick(field, Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
    EXPECT_FALSE(f.model().fillPromptID());
    EXPECT_EQ(field->text().toStdString(), "t");

    QTest::keyClick(field, digit("p3"), Qt::ControlModifier);
    EXPECT_EQ(f.model().fillPromptID(), 3); // variables first, as Return
    f.model().fillCancelled();

    QTest::keyClick(field, digit("p2"), Qt::ControlModifier);
    EXPECT_EQ(f.model().selectedItemID(), "p2");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "two");
    EXPECT_TRUE(waitUntil([&] { return !f.controller().isVisible(); }));
}

TEST(QuickPanelView, ReturnCopiesMarksCopiedAndDismissesAfterADelay) {
    QuickPanelFixture f;
    f.addPrompt(1, "Greeting", "Hello there");
    f.desktop->active = 42;
    f.model().setSignedIn(true);
    f.controller().show();
    f.model().setQuery("greet");
    f.model().activateSelection(Qt::NoModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello there");
    EXPECT_EQ(f.model().copiedID(), 1);
    EXPECT_TRUE(f.store().prompt(1)->lastUsedAt().has_value());
    EXPECT_TRUE(f.controller().isVisible());
    ASSERT_TRUE(waitUntil([&] { return !f.controller().isVisible(); }));
    EXPECT_EQ(f.model().copiedID(), std::nullopt);
    EXPECT_EQ(f.desktop->activated, QList<DesktopWindows::WindowId>{42});
}

// "After copy": copy only hands the focus back; copy then paste types Ctrl+V once the previous
// window has the focus (never into our own windows).
TEST(QuickPanelView, AfterCopyFollowsThePreference) {
    const struct {
        CopyBehavior behavior;
        bool ownWindow;
        int pastes;
    } cases[] = {{CopyBehavior::copy, false, 0},
                 {CopyBehavior::copyPaste, false, 1},
                 {CopyBehavior::copyPaste, true, 0},
                 {CopyBehavior::copyHide, false, 0}};
    for (const auto& c : cases) {
        QuickPanelFixture f;
        f.services->appSettings()->setQuickPanelCopyBehavior(c.behavior);
        f.addPrompt(1, "Greeting", "Hello there");
        f.desktop->active = 42;
        if (c.ownWindow)
            f.desktop->ownWindows = {42};
        f.model().setSignedIn(true);
        f.controller().show();
        f.model().setQuery("greet");
        f.model().activateSelection(Qt::NoModifier);
        ASSERT_TRUE(waitUntil([&] { return !f.controller().isVisible(); }));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello there");
        if (c.pastes > 0) {
            EXPECT_TRUE(waitUntil([&] { return f.desktop->pastedInto.size() == c.pastes; }));
            EXPECT_EQ(f.desktop->pastedInto.first(), 42);
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(f.desktop->pastedInto.isEmpty()) << int(c.behavior);
        }
    }
}

TEST(QuickPanelView, ReturnOnCollectionTagAndAction) {
    QuickPanelFixture f;
    f.addPrompt(1, "x", "y", {"design"});
    f.model().setSignedIn(true);
    QSignalSpy actions(&f.model(), &QuickPanelModel::openActionRequested);
    f.model().setQuery("desig");
    f.model().setSelectedItemID("tdesign");
    f.model().activateSelection(Qt::NoModifier);
    EXPECT_EQ(f.model().query(), "#design ");
    f.controller().show();
    EXPECT_EQ(f.controller().panel()->view()->chipsText(), "#design");
    f.model().setQuery("#a #b @work x");
    EXPECT_EQ(f.controller().panel()->view()->chipsText(), "#a #b @work");
    f.model().setQuery("settings");
    f.model().setSelectedItemID("aopenSettings");
    f.model().activateSelection(Qt::ControlModifier); // Ctrl on an action acts as Return
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions.first().first().value<ActionID>(), ActionID::openSettings);
}

// The key caps beside the actions are keys of the panel: pressed in the search field, whatever the
// query, each runs its action as Return on its row does. Typing a plain letter still types it.
TEST(QuickPanelView, TheChordShownBesideAnActionRunsIt) {
    QuickPanelFixture f;
    f.addPrompt(1, "Alpha", "plain text");
    QStringList events;
    f.services->windowCoordinator()->setOpenWindowAction(
        [&](const QString& id, std::optional<qint64>) { events << id; });
    f.services->windowCoordinator()->setOpenSettingsAction([&] { events << "settings"; });
    auto connection =
        QObject::connect(&core::NotificationCenter::instance(), &core::NotificationCenter::posted,
                         [&](const QString& name) { events << name; });
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString query;
        QStringList events;
    } cases[] = {
        {Qt::Key_N, Qt::ControlModifier, "", {"main", "CadrelQuickPanelRequestNewPrompt"}},
        {Qt::Key_N,
         Qt::ControlModifier | Qt::ShiftModifier,
         "alpha",
         {"main", "CadrelQuickPanelRequestNewFromAI"}},
        {Qt::Key_P, Qt::ControlModifier, "zzz", {"main", "CadrelOpenPlaygroundPane"}},
        {Qt::Key_Comma, Qt::ControlModifier, "", {"settings"}},
    };
    f.model().setSignedIn(true);
    for (const auto& c : cases) {
        events.clear();
        f.controller().show();
        QLineEdit* field = f.controller().panel()->view()->searchField();
        f.model().setQuery(c.query);
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_FALSE(f.controller().isVisible()) << c.events.join(' ').toStdString();
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(f.model().query(), c.query); // the chord typed nothing
    }

    // A chord no action shows, or one pressed signed out, does nothing of the kind.
    events.clear();
    f.controller().show();
    QLineEdit* field = f.controller().panel()->view()->searchField();
    f.model().setQuery("");
    QTest::keyClick(field, Qt::Key_N);
    EXPECT_EQ(f.model().query(), "n");
    QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier);
    f.model().setSignedIn(false);
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(events.isEmpty()) << events.join(' ').toStdString();
    EXPECT_TRUE(f.controller().isVisible());
    QObject::disconnect(connection);
}

// A search pasted longer than a line edit keeps by default (32,767 characters) is searched whole,
// and the panel's keys still work in it: the prompt holding all of it comes first (before the one
// holding only its first 32,767 characters), Tab fills it, Escape clears the search.
TEST(QuickPanelController, APastedLongSearchIsSearchedWholeAndKeepsThePanelKeys) {
    QuickPanelFixture f;
    const QString pasted = test::unbrokenText(40000);
    f.addPrompt(1, "Cut", pasted.left(32767) + " about {{subject}}");
    f.addPrompt(2, "Whole", "Before it " + pasted + " about {{topic}}");
    f.model().setSignedIn(true);
    f.showSettled();
    QLineEdit* field = f.controller().panel()->view()->searchField();
    QuickPanelModel& model = f.model();
    QApplication::clipboard()->setText(pasted);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(model.query().size(), pasted.size());
    EXPECT_EQ(model.query(), pasted);
    ASSERT_EQ(model.selectedItemID(), "p2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(model.fillPromptID(), 2);
    model.fillCancelled();
    ASSERT_TRUE(
        waitUntil([&] { return field->hasFocus() || QGuiApplication::platformName() == "offscreen"; }));
    field->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(model.query().isEmpty());
    EXPECT_TRUE(field->text().isEmpty());
}

// Two lines pasted into the search (copied from the prompt view, which gives line feeds) find the
// prompt whose lines end in CR LF or a lone CR, and those with CR LF find the one with line feeds.
TEST(QuickPanelController, APastedSearchFindsLinesHoweverTheirEndsAreWritten) {
    QuickPanelFixture f;
    f.addPrompt(1, "Windows", "first line\r\nsecond line about {{subject}}");
    f.addPrompt(2, "Old Mac", "alpha\rbeta");
    f.addPrompt(3, "Unix", "gamma\ndelta");
    f.model().setSignedIn(true);
    f.showSettled();
    QLineEdit* field = f.controller().panel()->view()->searchField();
    const struct {
        QString pasted;
        QString selected;
    } cases[] = {
        {"line\nsecond", "p1"},  {"line\rsecond", "p1"},   {"alpha\nbeta", "p2"},
        {"alpha\r\nbeta", "p2"}, {"gamma\r\ndelta", "p3"}, {"gamma\rdelta", "p3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.pasted).replace('\r', "\\r").replace('\n', "\\n").toStdString());
        f.model().setQuery(QString());
        QApplication::clipboard()->setText(c.pasted);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(f.model().query(), c.pasted);
        EXPECT_EQ(f.model().selectedItemID(), c.selected);
    }
}

// The fill form's title has one line: a title wider than the card ends in "…" instead of being cut
// off mid-letter against the badge, and the whole title is still there to read (the tooltip).
TEST(QuickPanelView, AFillFormTitleWiderThanTheCardIsShortenedNotCut) {
    QuickPanelFixture f;
    const QString title = QStringLiteral("Quarterly report ") + QStringLiteral("lorem ipsum ").repeated(20) +
                          QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    f.addPrompt(1, title, "About {{topic}}");
    f.model().setSignedIn(true);
    f.showSettled();
    QTest::keyClicks(f.controller().panel()->view()->searchField(), "quarterly");
    QTest::keyClick(f.controller().panel()->view()->searchField(), Qt::Key_Tab);
    ASSERT_EQ(f.model().fillPromptID(), 1);
    QuickPanelVariableFillView* form = f.controller().panel()->view()->fillView();
    ASSERT_NE(form, nullptr);
    auto* shown = form->findChild<QLabel*>("fillTitle");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown->isVisible() && shown->width() > 0; }));
    EXPECT_EQ(shown->text(), title);
    EXPECT_LT(shown->width(), QFontMetrics(shown->font()).horizontalAdvance(title));
    EXPECT_GE(shown->width(), shown->minimumSizeHint().width()) << "the title is cut off, not shortened";
    EXPECT_EQ(shown->toolTip(), theme::plainToolTip(title));
}

// Long tag and collection terms do not crowd out what is typed: their chips end in "…" (the tooltip
// names them whole) and the search field keeps room enough to read the query in.
TEST(QuickPanelView, LongFilterChipsLeaveTheSearchFieldRoom) {
    QuickPanelFixture f;
    f.addPrompt(1, "Alpha", "plain text", {"a-very-long-tag-name-that-goes-on-and-on"});
    f.model().setSignedIn(true);
    f.controller().show();
    QuickPanelView* view = f.controller().panel()->view();
    const QString tags = "#a-very-long-tag-name-that-goes-on-and-on #qa #third #fourth";
    const QString collection = "@some-really-long-collection-name-here";
    QTest::keyClicks(view->searchField(), tags + " " + collection + " report");
    QApplication::processEvents();
    QLineEdit* field = view->searchField();
    EXPECT_GE(field->width(), QFontMetrics(field->font()).horizontalAdvance("report draft notes"));
    int chips = 0;
    for (QLabel* chip : view->findChildren<QLabel*>()) {
        // The chips, not the footer's "#" key cap.
        if (!chip->isVisible() || chip->text().size() < 2 ||
            !(chip->text().startsWith('#') || chip->text().startsWith('@')))
            continue;
        ++chips;
        EXPECT_TRUE(chip->text().endsWith(QStringLiteral("\u2026"))) << chip->text().toStdString();
        const QString whole = chip->text().startsWith('#') ? tags : collection;
        EXPECT_EQ(chip->toolTip(), theme::plainToolTip(whole));
    }
    EXPECT_EQ(chips, 2);
    EXPECT_EQ(f.model().query(), tags + " " + collection + " report");
}

TEST(QuickPanelView, CardHeightAndMessages) {
    QuickPanelFixture f;
    f.controller().show();
    QuickPanelView* view = f.controller().panel()->view();
    EXPECT_EQ(view->messageText(), "Sign in to Cadrel to search your library.");
    f.model().setSignedIn(true);
    EXPECT_EQ(view->messageText(), "Your library is empty. Press Ctrl+N to create your first prompt.");
    f.model().setPulling(true);
    EXPECT_EQ(view->messageText(), QStringLiteral("Loading your library\u2026"));
    for (int i = 1; i <= 20; ++i)
        f.addPrompt(i, QStringLiteral("Prompt %1").arg(i), "text");
    EXPECT_EQ(f.model().panelHeight(), 540); // Recent 8 + Actions 5
    // The card redraws on the library's throttled change signal.
    EXPECT_TRUE(waitUntil([&] { return view->footerStatusText() == "20 prompts indexed"; }));
    f.model().setQuery("#zzz qqq");
    EXPECT_EQ(view->messageText(), "No matches.");
    EXPECT_EQ(f.model().panelHeight(), 156);
    EXPECT_EQ(f.controller().panel()->height(), 156);
    f.model().setQuery("prompt 1");
    f.model().setSelectedItemID("p1");
    f.addPrompt(30, "With {{v}}", "{{v}}");
    f.model().setQuery("with");
    f.model().fillSelection();
    EXPECT_EQ(f.model().panelHeight(), 420);
}

// A short list is shown whole, its headings and the selected prompt's preview included, and the
// card keeps its height while the selection moves between a prompt and an action.
TEST(QuickPanelView, AShortListIsShownWholeAndKeepsItsHeight) {
    QuickPanelFixture f;
    f.addPrompt(1, "Playground notes", "Try the playground first");
    f.model().setSignedIn(true);
    f.controller().show();
    QuickPanelView* view = f.controller().panel()->view();
    auto* scroll = qobject_cast<QScrollArea*>(view->results()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    for (const char* query : {"playground", "settings", "notes"}) {
        view->searchField()->clear();
        QTest::keyClicks(view->searchField(), query);
        QApplication::processEvents();
        const int height = f.controller().panel()->height();
        EXPECT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() == 0; }))
            << query << ": " << height << " shows " << scroll->viewport()->height() << " of "
            << view->results()->height();
        QTest::keyClick(view->searchField(), Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(f.controller().panel()->height(), height) << query;
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << query;
    }
}

// The selected prompt's preview wraps at blanks, not inside a word, and shows a stored CR LF as
// the one line end it is: one blank, no stray character.
TEST(QuickPanelView, ThePreviewWrapsAtWordsAndShowsACrLfAsOneBlank) {
    QuickPanelFixture f;
    QString body = QStringLiteral("Summarise the meeting notes below for the team\r\n");
    for (int i = 0; body.size() < 380; ++i)
        body += QStringLiteral("decision%1 ").arg(i);
    f.addPrompt(1, "Meeting summary", body);
    f.model().setSignedIn(true);
    f.controller().show();
    QuickPanelView* view = f.controller().panel()->view();
    QTest::keyClicks(view->searchField(), "meeting");
    QuickPanelResultList* list = view->results();
    ASSERT_TRUE(waitUntil([&] {
        list->repaint();
        return list->shownPreview().size() == 2;
    }));
    const QStringList lines = list->shownPreview();
    QString run = body;
    run.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    EXPECT_TRUE(run.startsWith(lines.first())) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith(u' ')) << "a line ends at a blank: " << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("team decision0")));
    EXPECT_FALSE(lines.join(QString()).contains(u'\r'));
    EXPECT_TRUE(run.mid(lines.first().size()).startsWith(lines.last().chopped(1)));
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << "more follows";
}

// Prepared ahead of the hot key, the panel exists hidden with its results drawn; a change to the
// library while it stays hidden is drawn once the library is quiet, so showing only shows.
TEST(QuickPanelView, PreparedWhileHiddenAndKeptUpToDate) {
    QuickPanelFixture f;
    f.model().setSignedIn(true);
    for (int i = 1; i <= 3; ++i)
        f.addPrompt(i, QStringLiteral("Prompt %1").arg(i), "text");
    f.controller().prepare();
    QuickPanelWindow* panel = f.controller().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(f.controller().isVisible());
    EXPECT_EQ(f.desktop->keptOffTaskbar.size(), 1);
    QuickPanelView* view = panel->view();
    EXPECT_EQ(view->footerStatusText(), "3 prompts indexed");

    f.addPrompt(4, "Prompt 4", "text");
    EXPECT_TRUE(waitUntil([&] { return view->footerStatusText() == "4 prompts indexed"; }));
    EXPECT_FALSE(panel->isVisible());
    f.controller().show();
    EXPECT_EQ(f.controller().panel(), panel);
    EXPECT_EQ(view->footerStatusText(), "4 prompts indexed");
}

// Signed out, the previous account's prompts are still in the store but hidden; nothing may act on
// them. Only Escape works.
TEST(QuickPanelView, SignedOutOnlyEscapeActs) {
    QuickPanelFixture f;
    f.addPrompt(1, "Secret", "previous account's text");
    f.addPrompt(2, "Filled {{x}}", "{{x}}");
    QGuiApplication::clipboard()->setText("untouched");
    f.controller().show();
    QuickPanelModel& model = f.model();
    QLineEdit* field = f.controller().panel()->view()->searchField();
    QSignalSpy opened(&model, &QuickPanelModel::openInMainRequested);
    const auto before = model.selectedItemID();
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Tab);
    model.click("p1", Qt::NoModifier);
    model.click("p2", Qt::NoModifier);
    EXPECT_EQ(model.selectedItemID(), before);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    EXPECT_EQ(opened.count(), 0);
    EXPECT_FALSE(model.fillPromptID());
    EXPECT_FALSE(f.store().prompt(1)->lastUsedAt().has_value());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(f.controller().isVisible());
}

// The 0.35 s dismissal belongs to the panel: a panel torn down before it fires receives nothing.
TEST(QuickPanelView, DelayedDismissalDiesWithThePanel) {
    auto f = std::make_unique<QuickPanelFixture>();
    f->addPrompt(1, "Greeting", "Hello");
    f->model().setSignedIn(true);
    f->controller().show();
    f->model().setQuery("greet");
    f->model().activateSelection(Qt::NoModifier);
    f.reset(); // the whole graph, controller and model with it
    QTest::qWait(QuickPanelModel::dismissDelayMs + 200);
    SUCCEED();
}

TEST(QuickPanelView, DidShowReturnsToSearchKeepingQueryAndSelection) {
    QuickPanelFixture f;
    f.addPrompt(1, "Alpha", "a");
    f.addPrompt(2, "Alpha {{v}}", "{{v}}");
    f.model().setSignedIn(true);
    f.controller().show();
    f.model().setQuery("alpha");
    f.model().setSelectedItemID("p2");
    f.model().activateSelection(Qt::NoModifier);
    EXPECT_EQ(f.model().fillPromptID(), 2);
    f.controller().hide();
    QSignalSpy shown(&f.controller(), &QuickPanelController::didShow);
    f.controller().show();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_FALSE(f.model().fillPromptID());
    EXPECT_EQ(f.model().query(), "alpha");
    EXPECT_EQ(f.model().selectedItemID(), "p2");
}

// A title with a line end in it (a drafted or imported prompt) is one line of its row: the line end
// shows as a space, where it made the line two and cut both in half.
TEST(QuickPanelView, ALineEndInATitleShowsAsASpaceInItsRow) {
    QuickPanelFixture f;
    const QStringList ends{
        " ", "\n", "\r\n", "\r", QString(QChar::ParagraphSeparator), QString(QChar::LineSeparator)};
    for (qsizetype i = 0; i < ends.size(); ++i)
        f.addPrompt(i + 1, "Weekly" + ends.at(i) + "report", "Sum up the week");
    f.model().setSignedIn(true);
    f.controller().show();
    QuickPanelResultList* list = f.controller().panel()->view()->results();
    QTest::keyClicks(f.controller().panel()->view()->searchField(), "weekly");
    // Each prompt's row as painted, the selected one (drawn with its preview) left out.
    QMap<QString, QImage> rows;
    ASSERT_TRUE(waitUntil([&] {
        list->repaint();
        const QImage image = list->grab().toImage();
        const QRect selected = list->selectedRect();
        rows.clear();
        for (int y = 0; y < list->height();) {
            const QString id = list->itemAt({100, y});
            int end = y + 1;
            while (end < list->height() && list->itemAt({100, end}) == id)
                ++end;
            const QRect row(0, y, list->width(), end - y);
            if (id.startsWith(u'p') && !row.intersects(selected) && !rows.contains(id))
                rows.insert(id, image.copy(row));
            y = end;
        }
        return rows.size() == ends.size() - 1;
    }));
    const QImage first = rows.first();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        EXPECT_TRUE(it.value() == first) << it.key().toStdString();
}

// A click selects the row and acts as Return; with Ctrl held it opens the prompt instead.
TEST(QuickPanelView, ClickingARowActsAsReturn) {
    QuickPanelFixture f;
    f.addPrompt(1, "First", "one");
    f.addPrompt(2, "Second", "two");
    f.model().setSignedIn(true);
    f.controller().show();
    QuickPanelResultList* list = f.controller().panel()->view()->results();
    QPoint second;
    for (int y = 0; y < list->height() && second.isNull(); y += 4) {
        if (list->itemAt({100, y}) == "p1")
            second = {100, y};
    }
    ASSERT_FALSE(second.isNull());
    QSignalSpy opened(&f.model(), &QuickPanelModel::openInMainRequested);
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier, second);
    EXPECT_EQ(opened.count(), 1);
    f.controller().show();
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(f.model().selectedItemID(), "p1");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one");
}

// Summoned signed out over an empty library, then again once the library arrived: the first result
// is selected so Return acts at once.
TEST(QuickPanelView, ShowingAgainSelectsTheFirstResultWhenNothingValidIsSelected) {
    QuickPanelFixture f;
    QSignalSpy shown(&f.controller(), &QuickPanelController::didShow);
    f.controller().show();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(f.model().selectedItemID(), std::nullopt);
    f.controller().hide();
    f.model().setSignedIn(true);
    f.addPrompt(1, "Arrived", "text");
    f.controller().show();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(f.model().selectedItemID(), "p1");
}

// The list opens at its top, its first heading whole, however the last showing left it: scrolled
// down, then its search cleared with Escape (the first result selected again) and dismissed; hidden
// on a search that lists a few results; hidden while the library changed. Moving back up to the
// first result shows its heading too.
TEST(QuickPanelView, TheListOpensAtItsTopWithItsFirstHeadingWhole) {
    QuickPanelFixture f;
    for (int i = 1; i <= 20; ++i)
        f.addPrompt(i, QStringLiteral("Prompt %1").arg(i), "text");
    f.model().setSignedIn(true);
    f.showSettled();
    QuickPanelWindow* panel = f.controller().panel();
    QuickPanelView* view = panel->view();
    auto* scroll = qobject_cast<QScrollArea*>(view->results()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // The list has taken the card's height: what it shows now is what the user sees.
    const auto settled = [&] {
        return waitUntil([&] {
            QApplication::processEvents();
            return scroll->viewport()->height() == panel->height() - 94 &&
                   view->results()->height() >= view->results()->minimumHeight();
        });
    };
    const auto press = [&](Qt::Key key, int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(view->searchField(), key);
    };
    ASSERT_TRUE(settled());
    EXPECT_EQ(bar->value(), 0) << "first showing";

    QTest::keyClicks(view->searchField(), "prompt");
    press(Qt::Key_Down, 12);
    ASSERT_TRUE(settled());
    ASSERT_GT(bar->value(), 0) << "the list follows the selection down";
    press(Qt::Key_Escape); // clears the search: the first result is selected
    ASSERT_TRUE(settled());
    EXPECT_EQ(bar->value(), 0) << "search cleared";
    press(Qt::Key_Down, 12);
    press(Qt::Key_Up, 12);
    ASSERT_TRUE(settled());
    EXPECT_EQ(bar->value(), 0) << "back up to the first result";
    press(Qt::Key_Escape); // dismisses
    ASSERT_FALSE(f.controller().isVisible());
    f.showSettled();
    ASSERT_TRUE(settled());
    EXPECT_EQ(bar->value(), 0) << "shown again";

    QTest::keyClicks(view->searchField(), "prompt 1");
    f.controller().hide();
    f.showSettled();
    ASSERT_TRUE(settled());
    EXPECT_EQ(bar->value(), 0) << "shown again on a short list";

    f.controller().hide();
    f.model().setQuery("");
    f.addPrompt(21, "Prompt 21", "text");
    ASSERT_TRUE(waitUntil([&] { return view->footerStatusText() == "21 prompts indexed"; }));
    f.showSettled();
    ASSERT_TRUE(settled());
    EXPECT_EQ(bar->value(), 0) << "shown after the library changed while hidden";
}
