/*
 * Opens the library window, its sheets and its separate windows at several sizes, and reports what
 * is cut off, squeezed or out of view as lines of text, so that an empty list means a sound
 * layout. A DemoApp runs the app against a fake service and signs in; each entry of screens()
 * brings one screen up, and checkEveryScreen takes them in list order on a single DemoApp, so
 * state left by one screen is still there for the next. layoutFaults gathers the findings and
 * settledFaults repeats it until they are gone or the wait runs out. The later tests drive the
 * welcome, the recorded key, the tray window and the collection sheet with a DemoApp of their own.
 * Pictures are saved only when an environment variable names a folder.
 */
#include "app/auth/OnboardingView.h"
#include "app/detail/PromptDetailView.h"
#include "app/detail/PromptDetailWindow.h"
#include "app/editor/PromptFormView.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library-tools/TemplateGallerySheet.h"
#include "app/library/LibraryEmptyStateView.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/library/WelcomeButton.h"
#include "app/library/WelcomeHint.h"
#include "app/quickpanel/VariableFillSheet.h"
#include "app/settings/AppSettings.h"
#include "app/settings/QuickPanelPane.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuBarRootModel.h"
#include "app/shell/MenuBarRootView.h"
#include "app/shell/RootServices.h"
#include "app/sidebar/CollectionTreeRow.h"
#include "app/sidebar/EditCollectionSheet.h"
#include "app/sidebar/EmojiIconPicker.h"
#include "app/sidebar/SidebarView.h"
#include "app/stitches/StitchesModel.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "tests/support/FakeDemoLibrary.h"
#include "tests/support/FakeGlobalHotKey.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/WaitUntil.h"
#include "theme/ElidedButton.h"
#include "theme/ElidedLabel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace cadrel::app;
using cadrel::test::FakeDemoLibrary;
using cadrel::test::FakeService;
using cadrel::test::waitUntil;

namespace {

// The demo account and library over the real service graph, signed in.
struct DemoApp {
    // Members are destroyed in reverse order, so the folder, declared first, outlives the service,
    // the preferences and the app whose files lie in it.
    QTemporaryDir dir;
    FakeService service;
    // The app gets this as a plain pointer through the options, so it has to stay alive until the
    // app is gone.
    std::unique_ptr<UserDefaults> defaults;
    // Shared with the token store factory: each store it makes is handed this same slot. It starts
    // empty, so no saved token is there when the app starts.
    std::shared_ptr<std::optional<QString>> token = std::make_shared<std::optional<QString>>();
    cadrel::test::MemoryTokenStore::FailureSlot tokenFailure =
        std::make_shared<std::optional<cadrel::core::TokenStore::SaveFailure>>();
    std::unique_ptr<CadrelMacApp> app;

    // newAccount: a new account's empty library instead of the demo's.
    explicit DemoApp(AppearanceMode appearance, bool newAccount = false) {
        // The environment belongs to the whole process, and the address is known only once the
        // service member exists. It is set before the app is built and removed in the destructor,
        // so two DemoApps must not be alive at the same time.
        qputenv("CRAPIBaseURL", service.baseUrl().toString().toUtf8());
        FakeDemoLibrary::seed(service);
        const QString email = newAccount ? QStringLiteral("new@cadrel.local") : FakeDemoLibrary::email;
        const QString password = newAccount ? QStringLiteral("new-password") : FakeDemoLibrary::password;
        // The demo library is seeded in both cases. The new user is added beside the demo's and
        // owns none of its prompts, which is what makes the library empty after the login below.
        if (newAccount)
            service.addUser(QStringLiteral("new"), email, password);
        defaults = std::make_unique<UserDefaults>(dir.filePath("config/prefs.json"));
        RootServices::Options options;
        options.defaults = defaults.get();
        // The one store location is in the temporary folder, so each DemoApp begins without a
        // local store and gets its prompts from the fake service.
        options.storeLocations = QList<cadrel::core::LibraryStoreConfig>{
            cadrel::core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store"))};
        options.makeHotKey = [] { return std::unique_ptr<GlobalHotKey>(new cadrel::test::FakeGlobalHotKey); };
        // Captures copies of the two shared pointers rather than this, so the factory stays valid
        // wherever the options are moved.
        options.makeTokenStore = [slot = token, failure = tokenFailure] {
            return std::make_unique<cadrel::test::MemoryTokenStore>(slot, failure);
        };
        app = std::make_unique<CadrelMacApp>(std::move(options));
        app->services()->appSettings()->setAppearanceMode(appearance);
        // Both coroutines are run to their end here, the bootstrap before the login. The outcome
        // of the login is not looked at in the constructor; tests that depend on it assert
        // isAuthenticated() themselves.
        QCoro::waitFor(app->services()->auth()->bootstrap());
        QCoro::waitFor(app->services()->auth()->login(email, password));
    }
    ~DemoApp() {
        // The app goes first, while the service it talks to and the preferences it points to still
        // exist, and before the address is taken out of the environment.
        app.reset();
        qunsetenv("CRAPIBaseURL");
    }
};

// Lets posted layout requests and deferred deletions run, so sizes are the settled ones.
void settle() {
    // One round is not enough: handling a layout request can resize children, which post requests
    // of their own, and a deletion can make its parent lay itself out again. Five rounds let such
    // chains run out.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        // No event loop runs here, and without one a deleteLater() is never carried out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Takes in what the window system has sent as well, such as resizes and exposures, which
        // are not among the posted events sent above.
        QCoreApplication::processEvents();
    }
}

// A viewport is a direct child of its scroll area, so looking one parent up is enough. For a
// widget without a parent the cast of null gives null and the answer is false.
bool isViewport(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// Why `widget` is not drawn whole, or empty: clipped by an ancestor up to its window. Content in a
// scroll area may pass its viewport only in a direction the area scrolls with a visible bar.
QString clipping(const QWidget* widget) {
    // The rectangle starts in the widget's own coordinates and is moved into those of the next
    // ancestor at each step. A widget 100 px wide at x 950 in a parent 1024 px wide becomes 950 to
    // 1049, past the parent's last column 1023, and is reported as cut off. A child that is not a
    // window has a parent, so the parent pointer in the loop is not null.
    QRect area = widget->rect();
    for (const QWidget* child = widget; !child->isWindow(); child = child->parentWidget()) {
        area.translate(child->pos());
        const QWidget* parent = child->parentWidget();
        const QRect bounds = parent->rect();
        // Viewports are told apart before the plain bounds check, which would report all content
        // that is merely scrolled out of sight downwards.
        if (isViewport(parent)) {
            const auto* scroll = static_cast<const QAbstractScrollArea*>(parent->parentWidget());
            // With a visible horizontal bar the user can reach what lies to the side, so it is no
            // fault here. For the detail column, where that bar is itself unwanted, layoutFaults
            // reports the bar.
            const bool sideways = scroll->horizontalScrollBar()->isVisible();
            if (!sideways && (area.left() < bounds.left() - 0 || area.right() > bounds.right()) &&
                area.width() > 0)
                return QStringLiteral("wider than the scroll area it is in");
            // The walk ends at the innermost viewport, since further out the widget's own position
            // says nothing about what is shown. Whether the scroll area fits its ancestors is
            // found when layoutFaults comes to the area as a widget of its own.
            return {}; // inside a viewport, vertical overflow scrolls
        }
        if (!bounds.contains(area))
            return QStringLiteral("cut off by %1")
                .arg(parent->objectName().isEmpty() ? QString::fromLatin1(parent->metaObject()->className())
                                                    : parent->objectName());
    }
    return {};
}

// Why a button in the detail column is not in view: scrolled off the column's sides.
QString outOfTheDetailColumn(const QWidget* widget) {
    // Buttons are singled out because clipping() accepts content beyond the sides once the column
    // has a horizontal bar, while a button there would have to be scrolled to before it can be
    // pressed.
    if (!qobject_cast<const QAbstractButton*>(widget))
        return {};
    // Climbs to the scroll area by its object name; a button with no such ancestor is not in the
    // detail column and yields no fault.
    const QWidget* column = widget->parentWidget();
    while (column && column->objectName() != QLatin1String("detailColumnScroll"))
        column = column->parentWidget();
    if (!column)
        return {};
    const QWidget* viewport = static_cast<const QAbstractScrollArea*>(column)->viewport();
    // Mapped into the viewport, the position takes in the current scrolling and can be negative. A
    // button 80 px wide at 350 in a viewport of 400 has its right edge at 429 and is reported as
    // "350 to 430 px of 400". Only the sides are compared, as the column may scroll vertically.
    const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    if (shown.left() >= 0 && shown.right() < viewport->width())
        return {};
    return QStringLiteral("out of the detail column (%1 to %2 px of %3)")
        .arg(shown.left())
        .arg(shown.right() + 1)
        .arg(viewport->width());
}

// Names a widget for a failure message by its object name, or its class when it has none, and adds
// the text of a label or button in quotes, cut to 40 characters so that a long prompt does not
// flood the output.
QString describe(const QWidget* widget) {
    QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                  : widget->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(label->text().left(40));
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text().left(40));
    return name;
}

// Every fault of layout in the window: its size changed by itself, a widget cut off by an
// ancestor, a one-line label narrower than its text, the detail column scrolling sideways.
QStringList layoutFaults(QWidget* window, QSize expected) {
    QStringList faults;
    // The size is checked because content whose minimum grows can push the window larger, and then
    // nothing would be clipped and the other checks would find nothing.
    if (window->size() != expected)
        faults << QStringLiteral("the window is %1x%2").arg(window->width()).arg(window->height());
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Hidden and empty widgets have nothing to cut. A child that is itself a window is passed
        // over since its parent does not bound it, but its contents are still visited, and
        // clipping() measures them up to that window only.
        if (!widget->isVisible() || widget->isWindow() || widget->width() <= 0 || widget->height() <= 0)
            continue;
        // A column's sideways scroll bar means its content did not fit the column.
        if (widget->objectName() == QLatin1String("detailColumnScroll") &&
            static_cast<QAbstractScrollArea*>(widget)->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("the detail column scrolls sideways (content needs %1 px of %2)")
                          .arg(static_cast<QScrollArea*>(widget)->widget()->minimumSizeHint().width())
                          .arg(widget->width());
        if (const QString why = outOfTheDetailColumn(widget); !why.isEmpty())
            faults << describe(widget) + QStringLiteral(": ") + why;
        if (const QString why = clipping(widget); !why.isEmpty())
            faults << describe(widget) + QStringLiteral(": ") + why;
        // Left out are labels that wrap, since they grow in height instead, ElidedLabels, which
        // are made to shorten their text, and labels without text or with a picture. A label that
        // needs 120 px and got 100 reads "text cut (100 of 120 px)".
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (label && !label->wordWrap() && !qobject_cast<const cadrel::theme::ElidedLabel*>(label) &&
            !label->text().isEmpty() && label->pixmap().isNull() &&
            label->width() < label->minimumSizeHint().width())
            faults << describe(widget) + QStringLiteral(": text cut (%1 of %2 px)")
                                             .arg(label->width())
                                             .arg(label->minimumSizeHint().width());
    }
    return faults;
}

// The faults that stay once the window has settled. A text that changes while the check runs (the
// Sync pane's "Last sync" when a pull ends) is laid out again by a posted request, so a fault is
// only one if it is still there after waiting for that.
QStringList settledFaults(QWidget* window, QSize expected) {
    // Overwritten on each try, so what is returned is the result of the last one: empty as soon as
    // a try finds nothing, or the faults still there when the wait gives up. The result of
    // waitUntil adds nothing to that and is not used.
    QStringList faults;
    waitUntil(
        [&] {
            // Settling is part of each try, so that the measuring is done after the layout
            // requests posted since the last one.
            settle();
            faults = layoutFaults(window, expected);
            return faults.isEmpty();
        },
        3000);
    return faults;
}

// Push buttons whose title is cut: narrower than the title needs, unless the button shortens it
// with "…" and says it whole in its tooltip.
QStringList cutButtons(QWidget* root) {
    // A title that needs 140 px in a button 100 px wide is a fault for a plain push button. For an
    // ElidedButton it passes if the tooltip holds the whole title and the button is no narrower
    // than its own minimum size hint.
    QStringList faults;
    for (const QPushButton* button : root->findChildren<QPushButton*>()) {
        if (!button->isVisible() || button->text().isEmpty() || button->width() >= button->sizeHint().width())
            continue;
        const auto* elided = qobject_cast<const cadrel::theme::ElidedButton*>(button);
        if (elided && button->toolTip().contains(button->text()) &&
            button->width() >= button->minimumSizeHint().width())
            continue;
        faults << QStringLiteral("button \"%1\": title cut (%2 of %3 px)")
                      .arg(button->text())
                      .arg(button->width())
                      .arg(button->sizeHint().width());
    }
    return faults;
}

// The sizes at which every screen is checked. The middle one is taken from MainWindow, so a change
// of the default size is followed here without an edit; checkEveryScreen adds the tighter layouts
// itself.
const QList<QSize>& sizes() {
    static const QList<QSize> list{QSize(1024, 700), MainWindow::defaultSize, QSize(1440, 900)};
    return list;
}

// Empty when the variable is not set, which both picture functions take as the sign to do nothing.
QString shotFolder() {
    return qEnvironmentVariable("CADREL_LAYOUT_SHOTS");
}

// Saves what the window shows when a folder for pictures is given (for looking, not for checking).
void keepPicture(QWidget* window, const QString& name) {
    const QString folder = shotFolder();
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // grab() draws this widget and its children alone, so a sheet or popup lying over the window
    // does not appear in the picture; keepScreen is there for that.
    window->grab().save(folder + "/" + name + ".png");
}

// Saves the part of the screen `area` covers, every window in it as the user sees them.
void keepScreen(const QRect& area, const QString& name) {
    const QString folder = shotFolder();
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 stands for the whole screen, so the picture has the pixels as they are shown,
    // with overlapping windows in their real order.
    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(folder + "/" + name + ".png");
}

// One entry of the table in screens(). The opener returns the separate window it brought up, or
// null when the screen is shown inside the main window; checkEveryScreen decides by this whether
// there is a second window to check and close.
struct Screen {
    const char* name;
    std::function<QWidget*(DemoApp&, MainWindow*, LibrarySplitView*)> open;
    // Also checked with the detail column at its narrowest.
    bool narrowest = false;
};

// Finds a seeded prompt by its title, so the tests need not know the ids the service gave out. The
// first match wins, and 0 is returned when no prompt has the title.
qint64 promptTitled(DemoApp& demo, const QString& title) {
    for (const auto& prompt : demo.app->services()->libraryStore()->allPrompts(true)) {
        if (prompt->title() == title)
            return prompt->id();
    }
    return 0;
}

// Sets the controller's state instead of clicking through the window, then waits for the split
// view to show a prompt detail. The tab is chosen last because it belongs to that view, which may
// not exist before. Returns null when no detail appears in time, so a caller that uses the result
// has to test it.
PromptDetailView* showPrompt(DemoApp& demo, LibrarySplitView* library, const QString& title, DetailTab tab,
                             LibraryScope scope = LibraryScope::all) {
    library->controller().state().setSection(LibrarySection::prompts);
    library->controller().state().setSelectedScope(scope);
    library->controller().state().setSelectedPromptID(promptTitled(demo, title));
    PromptDetailView* detail = nullptr;
    waitUntil([&] {
        // Asked for again on each try, as the split view can put another widget in the column;
        // when that is a form or another view, the cast gives null and the wait goes on.
        detail = qobject_cast<PromptDetailView*>(library->detailWidget());
        return detail && detail->isVisible();
    });
    if (detail)
        detail->setTab(tab);
    return detail;
}

// Turns the sheet's flag on in the state and waits until the split view shows it. The window that
// holds the sheet is returned rather than the sheet, because it is the window that is measured and
// closed afterwards; null if the sheet never shows.
QWidget* presented(LibrarySplitView* library, LibrarySheet sheet) {
    library->controller().state().setShowing(sheet, true);
    QWidget* shown = nullptr;
    waitUntil([&] {
        shown = library->presentedSheet(sheet);
        return shown && shown->isVisible();
    });
    return shown ? shown->window() : nullptr;
}

// Finds a window that the library's split view does not hand out, by looking through the
// application's top-level widgets until one matches. Hidden ones are skipped, so a window closed
// at an earlier size is not taken for the new one. With several matches the last one seen is
// returned.
QWidget* topLevel(const std::function<bool(QWidget*)>& match) {
    QWidget* found = nullptr;
    waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && match(top))
                found = top;
        }
        return found != nullptr;
    });
    return found;
}

// The screens a user reaches from the library window, each at every size: what each opens is
// checked in the main window and, for a window of its own, in that window at its own size.
const QList<Screen>& screens() {
    // Built once and shared by both appearances, which works because no opener captures anything:
    // each receives the app and window it acts on. The order counts, since openers change the
    // library's state and some rely on what an earlier one has set back.
    static const QList<Screen> list{
        {"empty-selection",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             // Clears the selection that an earlier screen or size has left, so that the detail
             // column has no prompt to show.
             library->controller().state().setSelectedPromptID(std::nullopt);
             return nullptr;
         },
         true},
        {"prompt-long",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             showPrompt(demo, library, "Compare two approaches", DetailTab::prompt);
             return nullptr;
         },
         true},
        {"prompt-sensitive",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             showPrompt(demo, library, "Horror scene (sensitive)", DetailTab::prompt);
             return nullptr;
         },
         true},
        {"output-mixed",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             showPrompt(demo, library, "Compare two approaches", DetailTab::output);
             return nullptr;
         },
         true},
        {"output-images",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             showPrompt(demo, library, "Neon city at night", DetailTab::output);
             return nullptr;
         },
         true},
        {"versions",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             showPrompt(demo, library, "Compare two approaches", DetailTab::versions);
             return nullptr;
         },
         true},
        {"prompt-archived",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             showPrompt(demo, library, "Meeting notes to actions", DetailTab::prompt, LibraryScope::archived);
             return nullptr;
         },
         true},
        {"prompt-trashed",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             const QString title = QStringLiteral("Explain like I'm five");
             // This opener runs again at each layout on the same library. From the second time on
             // the prompt is already in the trash, and the test of isSoftDeleted() keeps it from
             // being moved once more.
             if (const auto prompt = demo.app->services()->libraryStore()->prompt(promptTitled(demo, title));
                 prompt && !prompt->isSoftDeleted()) {
                 // Turned off before the move, so that no question is left open over the window
                 // with nobody to answer it.
                 demo.app->services()->appSettings()->setConfirmBeforeDelete(false);
                 library->controller().moveToTrash(prompt);
             }
             showPrompt(demo, library, title, DetailTab::prompt, LibraryScope::trash);
             return nullptr;
         },
         true},
        {"edit-form",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             // Brings the list back from the trash, where the previous screen left it, so that the
             // prompt to edit is in the list's scope.
             library->controller().state().setSelectedScope(LibraryScope::all);
             const qint64 id = promptTitled(demo, "Compare two approaches");
             library->controller().state().setSelectedPromptID(id);
             library->controller().state().setEditingPromptID(id);
             return nullptr;
         },
         true},
        {"new-prompt",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             // This flag stays on after the screen has been checked; the stitches screen turns it
             // off.
             library->controller().state().setCreatingNewPrompt(true);
             return nullptr;
         },
         true},
        {"template-form",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             // The cast gives null if the sheet did not show, and the choice below is then
             // skipped.
             auto* gallery =
                 qobject_cast<TemplateGallerySheet*>(presented(library, LibrarySheet::templatesForCreate));
             // first() needs a list that is not empty, and the templates are loaded after the
             // sheet opens, so both conditions are waited for before one is chosen.
             if (gallery &&
                 waitUntil([&] { return !gallery->isLoading() && !gallery->filteredTemplates().isEmpty(); }))
                 gallery->choose(gallery->filteredTemplates().first());
             // Waits for the form in the detail column, because that, and not the gallery, is the
             // screen to be measured; hence also the null returned.
             waitUntil([&] { return qobject_cast<PromptFormView*>(library->detailWidget()) != nullptr; });
             return nullptr;
         },
         true},
        {"stitches",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             // Ends the creation of a prompt that the screens before this one began, so that the
             // section can change without a form open.
             library->controller().state().setCreatingNewPrompt(false);
             library->controller().state().setSection(LibrarySection::stitches);
             StitchesModel& model = StitchesModel::attachedTo(library->controller());
             // The stitches arrive from the service, so the first one can be picked only once the
             // model holds at least one.
             if (waitUntil([&] { return !model.stitches().isEmpty(); }))
                 model.select(model.stitches().first().id, *demo.app->services()->api());
             return nullptr;
         },
         true},
        {"playground",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             library->controller().state().setSection(LibrarySection::playground);
             return nullptr;
         },
         true},
        {"fill-sheet",
         [](DemoApp& demo, MainWindow*, LibrarySplitView* library) -> QWidget* {
             if (PromptDetailView* detail = showPrompt(demo, library, "Blog post outline", DetailTab::prompt))
                 detail->fillVariables();
             // The sheet is a window of its own that the detail view opens, so it is found by its
             // type among the top-level windows.
             return topLevel([](QWidget* top) { return qobject_cast<VariableFillSheet*>(top) != nullptr; });
         }},
        {"statistics",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             library->controller().state().setSection(LibrarySection::prompts);
             return presented(library, LibrarySheet::stats);
         }},
        {"shortcuts",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             return presented(library, LibrarySheet::shortcutsHelp);
         }},
        {"templates",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             return presented(library, LibrarySheet::templates);
         }},
        {"command-palette",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             return presented(library, LibrarySheet::commandPalette);
         }},
        {"create-with-ai",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             return presented(library, LibrarySheet::createWithAI);
         }},
        {"settings",
         [](DemoApp& demo, MainWindow*, LibrarySplitView*) -> QWidget* {
             demo.app->openSettings();
             return topLevel([](QWidget* top) { return qobject_cast<SettingsWindow*>(top) != nullptr; });
         }},
        {"prompt-window",
         [](DemoApp& demo, MainWindow*, LibrarySplitView*) -> QWidget* {
             demo.app->openPromptDetail(promptTitled(demo, "Compare two approaches"));
             return topLevel([](QWidget* top) { return qobject_cast<PromptDetailWindow*>(top) != nullptr; });
         }},
        {"bulk-select",
         [](DemoApp&, MainWindow*, LibrarySplitView* library) -> QWidget* {
             LibraryWindowState& state = library->controller().state();
             state.setSection(LibrarySection::prompts);
             // The state offers a toggle rather than a setter, so calling it with the mode already
             // on would turn it off.
             if (!state.bulkMode())
                 state.toggleBulkMode();
             // Needs at least two visible prompts, as at(0) and at(1) must exist. The edit-form
             // screen earlier in the list has set the scope to all again after the trash.
             const QList<cadrel::core::CachedPromptPtr> shown = state.visiblePrompts();
             state.setBulkSelection({shown.at(0)->id(), shown.at(1)->id()});
             return nullptr;
         },
         true},
    };
    return list;
}

// Drags the divider between the list and the detail column as far right as it goes: the detail
// column at its narrowest.
void dragDividerToItsLimit(LibrarySplitView* library) {
    // A splitter's handle i lies to the left of its widget i, so handle 2 is the one between the
    // list, widget 1, and the detail column, widget 2.
    QWidget* handle = library->splitter()->handle(2);
    const QPoint from(handle->width() / 2, handle->height() / 2);
    // Asks for a move as wide as the whole library, more than there can be room for, so it is the
    // splitter's own limit that stops the divider and not the distance dragged.
    const QPoint to = from + QPoint(library->width(), 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    settle();
}

// Takes one appearance through all layouts and screens. A failed ASSERT leaves this function and
// ends the run for that appearance, while a failed EXPECT is recorded and the remaining screens
// are still checked.
void checkEveryScreen(AppearanceMode appearance, const char* appearanceName) {
    DemoApp demo(appearance);
    ASSERT_TRUE(demo.app->services()->auth()->isAuthenticated());
    MainWindow* window = demo.app->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    LibrarySplitView* library = nullptr;
    // The openers look prompts up by title, so the start is held until the list has been filled;
    // more than five rows shows that the demo's prompts have arrived.
    ASSERT_TRUE(waitUntil([&] {
        library = window->findChild<LibrarySplitView*>();
        return library && library->isVisible() && library->promptList()->model()->rowCount() > 5;
    }));
    // Measured once before any resizing and used as the yardstick at each size, so a sidebar that
    // gives up width in a small window is noticed.
    const int sidebarWidth = library->sidebar()->width();
    // Every size; then the detail column at its narrowest: in the smallest window, and with the
    // divider dragged as far as it goes.
    struct Layout {
        // One pass of the loop below. With narrowest set, only the screens marked for it are run;
        // with dragged set, the divider is first moved to its limit.
        QSize size;
        bool narrowest = false;
        bool dragged = false;
    };
    QList<Layout> layouts;
    // Together with the two entries below this makes five layouts: three sizes for all screens and
    // two tight ones for the marked screens. The dragged one comes last because the divider is not
    // moved back afterwards.
    for (const QSize& size : sizes())
        layouts.append({size});
    layouts.append({QSize(900, 600), true});
    layouts.append({QSize(1024, 700), true, true});
    for (const auto& [size, narrowest, dragged] : layouts) {
        window->resize(size);
        // A resize is a request that the window system answers later, so nothing is measured until
        // the window has the new size.
        ASSERT_TRUE(waitUntil([&] { return window->size() == size; }));
        // The smallest window still has room for the sidebar at its width.
        EXPECT_TRUE(waitUntil([&] { return library->sidebar()->width() == sidebarWidth; }))
            << library->sidebar()->width() << " px of " << sidebarWidth << " at " << size.width() << ", columns "
            << library->splitter()->widget(1)->width() << " (at least " << library->splitter()->widget(1)->minimumWidth()
            << ") and " << library->splitter()->widget(2)->width();
        if (dragged) {
            library->controller().state().setSection(LibrarySection::prompts);
            dragDividerToItsLimit(library);
            // Shows that the drag went all the way: if the divider had stopped early, the screens
            // below would be checked in a wider column than intended.
            EXPECT_EQ(library->splitter()->sizes().at(2), LibrarySplitView::minimumDetailWidth);
        }
        for (const Screen& screen : screens()) {
            // The first flag belongs to the layout and the second to the screen. Those without it
            // open windows of their own, whose contents do not depend on the width of the detail
            // column.
            if (narrowest && !screen.narrowest)
                continue;
            // Serves as the trace of a failure and as the name of the picture, for example "light
            // 1024x700 divider-at-limit edit-form".
            const QString where = QStringLiteral("%1 %2x%3%4 %5")
                                      .arg(appearanceName)
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(dragged ? " divider-at-limit" : "")
                                      .arg(screen.name);
            SCOPED_TRACE(where.toStdString());
            QWidget* own = screen.open(demo, window, library);
            settle();
            // The main window is checked even when the screen opened a window of its own, against
            // the size it was given, so content that forces it larger shows up as a fault.
            const QStringList faults = settledFaults(window, size) + cutButtons(window);
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
            keepPicture(window, where);
            if (!own)
                continue;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(own));
            settle();
            // A separate window chooses its own size, so the size it has after settling is the one
            // expected of it; a fault then means that it changed later or that its contents do not
            // fit.
            const QSize ownSize = own->size();
            const QStringList ownFaults = settledFaults(own, ownSize);
            EXPECT_TRUE(ownFaults.isEmpty()) << ownFaults.join("\n").toStdString();
            // Opened over its main window and wholly on the screen.
            EXPECT_TRUE(own->screen()->availableGeometry().contains(own->frameGeometry()))
                << own->frameGeometry().x() << "," << own->frameGeometry().y();
            if (auto* tabs = own->findChild<QTabWidget*>(); tabs && qobject_cast<SettingsWindow*>(own)) {
                // Pages that are not current are hidden and layoutFaults passes over hidden
                // widgets, so each tab has to be brought to the front to be measured.
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    settle();
                    // The size is read anew for each tab, because a change of page may resize the
                    // settings window.
                    const QStringList tabFaults = settledFaults(own, own->size());
                    EXPECT_TRUE(tabFaults.isEmpty()) << tabs->tabText(i).toStdString() << "\n"
                                                     << tabFaults.join("\n").toStdString();
                }
            }
            keepPicture(own, where + " window");
            // Closed before the next screen, so that no window stays in front of the following
            // ones or is found again by topLevel().
            own->close();
            settle();
            EXPECT_EQ(window->size(), size) << "after closing " << screen.name;
        }
        // Leaves the prompts section shown and bulk mode off for the next layout, whose first
        // screen sets neither. Bulk mode would otherwise stay on from the last screen in the list.
        library->controller().state().setSection(LibrarySection::prompts);
        if (library->controller().state().bulkMode())
            library->controller().state().toggleBulkMode();
    }
}

} // namespace

// The two appearances are separate tests, so a failed ASSERT in one does not keep the other from
// running.
TEST(LayoutX11, EveryScreenFitsInLight) {
    checkEveryScreen(AppearanceMode::light, "light");
}

TEST(LayoutX11, EveryScreenFitsInDark) {
    checkEveryScreen(AppearanceMode::dark, "dark");
}

// There can be more than one such view under the library, for instance one that is hidden or about
// to be deleted, so the visible one is picked. The result is good only until the library rebuilds
// its columns; fetch it again after a change.
static LibraryEmptyStateView* shownWelcome(LibrarySplitView* library) {
    for (LibraryEmptyStateView* view : library->findChildren<LibraryEmptyStateView*>()) {
        if (view->isVisible())
            return view;
    }
    return nullptr;
}

// The library of a new account's main window, once it shows the welcome (null if it never does).
static LibrarySplitView* libraryShowingTheWelcome(MainWindow* window) {
    LibrarySplitView* library = nullptr;
    const bool shown = waitUntil([&] {
        library = window->findChild<LibrarySplitView*>();
        LibraryEmptyStateView* welcome = library ? shownWelcome(library) : nullptr;
        // The kind is tested as well as the visibility, because the same view also shows other
        // empty states, and a test could otherwise begin on one of those.
        return welcome && welcome->state().kind == LibraryEmptyState::Kind::firstRunSignedIn;
    });
    return shown ? library : nullptr;
}

// The welcome's actions whose title is not shown whole: narrower than the title needs, or not
// all of it within the welcome.
static QStringList shortenedActions(QWidget* welcome) {
    QStringList faults;
    for (const QPushButton* button : welcome->findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        const QRect inWelcome(button->mapTo(welcome, QPoint(0, 0)), button->size());
        // Stricter than cutButtons(): a tooltip with the whole title does not excuse a shortened
        // button here, and a button that is wide enough still fails if part of it lies outside the
        // welcome.
        if (button->width() < button->sizeHint().width() || !welcome->rect().contains(inWelcome))
            faults << QStringLiteral("\"%1\": %2 px of %3 at %4,%5")
                          .arg(button->text())
                          .arg(button->width())
                          .arg(button->sizeHint().width())
                          .arg(inWelcome.x())
                          .arg(inWelcome.y());
    }
    return faults;
}

// Why the welcome does not fill its column with its content centred, scrolling only as far as its
// content needs: the room above its content and below it differ, or it scrolls with room to spare.
static QStringList offCentre(LibraryEmptyStateView* welcome) {
    // A widget set into a scroll area is a child of the viewport, and the viewport is a child of
    // the area, hence the two steps up.
    auto* scroll = qobject_cast<QScrollArea*>(welcome->parentWidget()->parentWidget());
    if (!scroll)
        return {QStringLiteral("the welcome is not in its scroll area")};
    // Begins as a null rectangle, which united() ignores, and grows to enclose the visible direct
    // children. Deeper widgets need no visit, since they are drawn inside these.
    QRect content;
    for (const QWidget* child : welcome->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            content = content.united(child->geometry());
    }
    const QMargins margins = welcome->layout()->contentsMargins();
    const int above = content.top() - margins.top();
    // The last row of a QRect is its top plus height less 1, so 1 is added to get the edge. In a
    // welcome 600 px tall with margins of 20 and content from row 120 to 479, there are 100 px
    // above and 600 - 20 - 480 = 100 below.
    const int below = welcome->height() - margins.bottom() - (content.bottom() + 1);
    const int range = scroll->verticalScrollBar()->maximum();
    QStringList faults;
    // A difference of 1 px is allowed, since an odd remainder cannot be halved: 201 spare pixels
    // give 100 and 101. A negative value means that the content runs into the margin.
    if (above < 0 || below < 0 || std::abs(above - below) > 1)
        faults << QStringLiteral("%1 px above its content, %2 below").arg(above).arg(below);
    if (welcome->height() < scroll->viewport()->height())
        faults << QStringLiteral("%1 px tall in a column of %2").arg(welcome->height()).arg(scroll->viewport()->height());
    // A range above 0 is right only when the content needs the height. If spare room is left while
    // the column scrolls, the welcome has been made taller than it has to be.
    if (range > 0 && above + below > 1)
        faults << QStringLiteral("scrolls %1 px with %2 px to spare").arg(range).arg(above + below);
    return faults;
}

// A new account's empty library shows the welcome. At every size, light and dark, every text fits
// and every action's title is shown whole (at the narrowest window they stand one above the
// other), the welcome fills its column with its content centred and scrolls only as far as its
// content needs (at the window's default size not at all), and every button acts: "Generate with AI" opens Create with AI as the toolbar's "New from
// AI" does.
TEST(LayoutX11, TheWelcomeFitsAndGenerateWithAIOpensCreateWithAI) {
    for (const AppearanceMode appearance : {AppearanceMode::light, AppearanceMode::dark}) {
        const char* appearanceName = appearance == AppearanceMode::dark ? "dark" : "light";
        SCOPED_TRACE(appearanceName);
        DemoApp demo(appearance, true);
        ASSERT_TRUE(demo.app->services()->auth()->isAuthenticated());
        MainWindow* window = demo.app->openMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        LibrarySplitView* library = libraryShowingTheWelcome(window);
        ASSERT_NE(library, nullptr);
        LibraryEmptyStateView* welcome = nullptr;
        for (const QSize& size : sizes()) {
            window->resize(size);
            ASSERT_TRUE(waitUntil([&] { return window->size() == size; }));
            settle();
            SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
            // Looked up again at each size, as the library may have replaced the view while it was
            // resized.
            welcome = shownWelcome(library);
            ASSERT_NE(welcome, nullptr);
            const QStringList faults =
                layoutFaults(window, size) + cutButtons(welcome) + shortenedActions(welcome) + offCentre(welcome);
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
            // Its content fits the column of the window's default size: nothing to scroll to.
            if (size == MainWindow::defaultSize) {
                EXPECT_EQ(static_cast<QScrollArea*>(welcome->parentWidget()->parentWidget())
                              ->verticalScrollBar()
                              ->maximum(),
                          0);
            }
            // The quick links share one row where the column has room for three whole titles, else
            // stand one above the other.
            QList<WelcomeButton*> tiles;
            for (WelcomeButton* button : welcome->findChildren<WelcomeButton*>()) {
                if (button->look() == WelcomeButton::Look::tile)
                    tiles.append(button);
            }
            ASSERT_EQ(tiles.size(), 3);
            // The tiles are compared by their top edge in the welcome's coordinates, so the result
            // does not depend on the widgets they are nested in.
            const auto top = [&](int i) { return tiles.at(i)->mapTo(welcome, QPoint()).y(); };
            const bool oneRow = top(0) == top(1) && top(1) == top(2);
            // At most 480 wide, or what three whole titles need where the font sets them wider.
            int widest = 0;
            // The tiles in a row are taken to be as wide as the widest title needs, with two gaps
            // of 8 px between them. A widest title of 150 px needs 3 * 150 + 16 = 466 px, so a
            // room of 466 must give one row and 465 must not.
            for (const WelcomeButton* tile : tiles)
                widest = std::max(widest, tile->sizeHint().width());
            const int room = welcome->width() - welcome->layout()->contentsMargins().left() -
                             welcome->layout()->contentsMargins().right();
            EXPECT_EQ(oneRow, 3 * widest + 2 * 8 <= room) << room;
            if (!oneRow) {
                EXPECT_TRUE(top(0) < top(1) && top(1) < top(2));
            }
            if (oneRow) {
                // Measured from the left edge of the first tile to the right edge of the third.
                // With a widest title of 150 px the limit is 480, as 466 is less; with 170 px it
                // is 526.
                EXPECT_LE(tiles.at(2)->mapTo(welcome, QPoint()).x() + tiles.at(2)->width() -
                              tiles.at(0)->mapTo(welcome, QPoint()).x(),
                          std::max(480, 3 * widest + 2 * 8));
            }
            keepPicture(
                window,
                QStringLiteral("%1 %2x%3 welcome").arg(appearanceName).arg(size.width()).arg(size.height()));
        }
        QPushButton* generate = nullptr;
        for (QPushButton* button : welcome->findChildren<QPushButton*>()) {
            // Found by its title, since nothing else tells it apart from the other buttons; the
            // pointer to the welcome is the one fetched at the last size.
            if (button->text() == "Generate with AI")
                generate = button;
        }
        ASSERT_NE(generate, nullptr);
        generate->click();
        QWidget* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = library->presentedSheet(LibrarySheet::createWithAI);
            return sheet && sheet->isVisible();
        }));
        // The sheet is closed through its window before this pass ends and its DemoApp is
        // destroyed.
        sheet->window()->close();
        settle();
    }
}

// The welcome names the key that opens the Quick Panel: the one the user recorded last in the
// settings, as soon as it is recorded, as the tray window's row does.
TEST(LayoutX11, TheWelcomeNamesTheKeyRecordedForTheQuickPanel) {
    DemoApp demo(AppearanceMode::light, true);
    MainWindow* window = demo.app->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    LibrarySplitView* library = libraryShowingTheWelcome(window);
    ASSERT_NE(library, nullptr);
    // Reads the key from the welcome that is visible at the moment of the call, so it can be
    // polled across a rebuild. Without a welcome or a hint it gives an empty string, which equals
    // none of the keys expected below.
    const auto shownKey = [&] {
        LibraryEmptyStateView* shown = shownWelcome(library);
        const WelcomeHint* hint = shown ? shown->findChild<WelcomeHint*>() : nullptr;
        return hint ? hint->key() : QString();
    };
    EXPECT_EQ(shownKey(), "Ctrl+Shift+Space");

    demo.app->openSettings();
    QWidget* settings = topLevel([](QWidget* top) { return qobject_cast<SettingsWindow*>(top) != nullptr; });
    ASSERT_NE(settings, nullptr);
    auto* pane = settings->findChild<QuickPanelPane*>();
    ASSERT_NE(pane, nullptr);
    QKeySequenceEdit* recorder = pane->shortcutRecorder();
    // Two keys are recorded one after the other, which shows that the hint follows each recording
    // and not just the first change from the default.
    for (const char* typed : {"Ctrl+Alt+K", "Ctrl+Shift+J"}) {
        SCOPED_TRACE(typed);
        recorder->setFocus();
        QTest::keySequence(recorder, QKeySequence(typed));
        // The recorder keeps the chord once the typing has paused.
        EXPECT_TRUE(waitUntil([&] { return shownKey() == typed; })) << shownKey().toStdString();
        EXPECT_EQ(shownWelcome(library)->findChild<WelcomeHint*>()->text(),
                  QStringLiteral("Your prompts, neatly filed. Press %1 from anywhere on your desktop to copy a "
                                 "prompt without leaving what you're doing.")
                      .arg(typed));
    }
    settings->close();
    // A welcome made afresh (the library emptied again, another scope) names it too.
    library->controller().state().setSearchQuery(QStringLiteral("nothing"));
    // Lets the welcome go while the search finds nothing, so that clearing the search brings up a
    // new one that has to get the key for itself.
    settle();
    library->controller().state().setSearchQuery(QString());
    EXPECT_TRUE(waitUntil([&] { return shownKey() == "Ctrl+Shift+J"; })) << shownKey().toStdString();

    // So does the Keyboard Shortcuts sheet.
    library->controller().state().setShowing(LibrarySheet::shortcutsHelp, true);
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = library->presentedSheet(LibrarySheet::shortcutsHelp);
        return sheet && sheet->isVisible();
    }));
    QStringList keys;
    for (const QLabel* label : sheet->findChildren<QLabel*>(QStringLiteral("ShortcutKeys")))
        keys << label->text();
    EXPECT_TRUE(keys.contains("Ctrl+Shift+J")) << keys.join(", ").toStdString();
    // The default must be gone too; a sheet that listed both keys would pass the check above.
    EXPECT_FALSE(keys.contains("Ctrl+Shift+Space")) << keys.join(", ").toStdString();
    sheet->window()->close();

    // So does the onboarding's welcome, and it follows a key recorded while it shows.
    library->controller().state().setShowing(LibrarySheet::onboarding, true);
    OnboardingView* onboarding = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* shown = library->presentedSheet(LibrarySheet::onboarding);
        onboarding = shown ? shown->findChild<OnboardingView*>() : nullptr;
        return onboarding && onboarding->isVisible();
    }));
    // The bullet has no name to look it up by, so it is found by how its text begins; an empty
    // string is returned when there is none.
    const auto quickPanelBullet = [&] {
        for (const QLabel* label : onboarding->findChildren<QLabel*>()) {
            if (label->text().startsWith("Quick Panel"))
                return label->text();
        }
        return QString();
    };
    const QString bullet = QString::fromUtf8("Quick Panel \u2014 %1 to find any prompt instantly");
    EXPECT_EQ(quickPanelBullet().toStdString(), bullet.arg("Ctrl+Shift+J").toStdString());
    demo.app->openSettings();
    // The settings window was closed above, so the window and its recorder are looked up afresh
    // instead of using the earlier pointers.
    settings = topLevel([](QWidget* top) { return qobject_cast<SettingsWindow*>(top) != nullptr; });
    ASSERT_NE(settings, nullptr);
    recorder = settings->findChild<QuickPanelPane*>()->shortcutRecorder();
    recorder->setFocus();
    QTest::keySequence(recorder, QKeySequence("Ctrl+Alt+K"));
    // The key in force was Ctrl+Shift+J, so the new text can only appear if the onboarding, still
    // open, takes over the change.
    EXPECT_TRUE(waitUntil([&] { return quickPanelBullet() == bullet.arg("Ctrl+Alt+K"); }))
        << quickPanelBullet().toStdString();
    settings->close();
    onboarding->window()->close();
}

// The tray window opens whole over the library window, light and dark, with the library empty (no
// recent prompts) and with the demo's recents; its pictures show it as the user sees it.
TEST(LayoutX11, TheTrayWindowOpensWhole) {
    for (const AppearanceMode appearance : {AppearanceMode::light, AppearanceMode::dark}) {
        for (const bool empty : {true, false}) {
            const QString where = QStringLiteral("%1 %2")
                                      .arg(appearance == AppearanceMode::dark ? "dark" : "light",
                                           empty ? "empty library" : "with recents");
            SCOPED_TRACE(where.toStdString());
            // The flag doubles as newAccount: an empty library is that of a new user, and the
            // other case is the demo's.
            DemoApp demo(appearance, empty);
            MainWindow* window = demo.app->openMainWindow();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            MenuBarRootModel model(demo.app->services()->menuBarServices({}, {}));
            // Waits until the model agrees with the kind of library, so that the recents of the
            // demo are there before the window is built on them.
            ASSERT_TRUE(waitUntil([&] { return model.recentPrompts().isEmpty() == empty; }));
            for (const QSize& size : {QSize(1024, 700), QSize(1440, 900)}) {
                window->resize(size);
                ASSERT_TRUE(waitUntil([&] { return window->size() == size; }));
                // Opened as the tray icon opens it, twice, what it shows having changed meanwhile.
                MenuBarRootView tray(&model);
                tray.setWindowFlags(Qt::Popup);
                for (int open = 0; open < 2; ++open) {
                    tray.hide();
                    // Emitted by hand while the window is hidden, so that the view has a change to
                    // take in before it is next shown.
                    emit model.changed();
                    tray.adjustSize();
                    // Placed relative to the main window's centre, so that it lies over the
                    // library and falls within the part of the screen pictured below.
                    tray.move(window->geometry().center() + QPoint(40, -200));
                    tray.show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tray));
                    settle(); // rebuilt as it opens, at the size of what it now shows
                    // The tray window sizes itself to its contents, so it is held to the size it
                    // has after settling, and what is looked for is content that does not fit in
                    // it.
                    const QStringList faults = settledFaults(&tray, tray.size());
                    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
                }
                keepScreen(window->frameGeometry(),
                           QStringLiteral("%1 %2x%3 tray").arg(where).arg(size.width()).arg(size.height()));
                tray.hide();
            }
        }
    }
}

// The collection sheet and its emoji picker open over the library at the smallest and the largest
// window, light and dark, each whole; their pictures show them as the user sees them, over the
// window.
TEST(LayoutX11, TheCollectionSheetAndItsEmojiPickerFit) {
    for (const AppearanceMode appearance : {AppearanceMode::light, AppearanceMode::dark}) {
        const char* appearanceName = appearance == AppearanceMode::dark ? "dark" : "light";
        SCOPED_TRACE(appearanceName);
        DemoApp demo(appearance);
        MainWindow* window = demo.app->openMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        SidebarView* sidebar = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sidebar = window->findChild<SidebarView*>();
            return sidebar && sidebar->isVisible();
        }));
        for (const QSize& size : {QSize(1024, 700), QSize(1440, 900)}) {
            window->resize(size);
            ASSERT_TRUE(waitUntil([&] { return window->size() == size; }));
            const QString where =
                QStringLiteral("%1 %2x%3").arg(appearanceName).arg(size.width()).arg(size.height());
            SCOPED_TRACE(where.toStdString());
            // The sheet is opened through the sidebar directly, and the sidebar then gives it out;
            // it has to be gone again before the next size opens another.
            sidebar->presentSheet(CollectionSheetMode::create(std::nullopt));
            EditCollectionSheet* sheet = sidebar->presentedSheet();
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
            settle();
            QStringList faults = settledFaults(sheet, sheet->size()) + cutButtons(sheet);
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
            keepScreen(window->frameGeometry(), where + " collection-sheet");

            sheet->toggleIconPicker();
            ASSERT_TRUE(sheet->iconPicker());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet->iconPicker()));
            settle();
            // The picker has a fixed size, so 320 by 380 is written out here and any other size
            // counts as a fault.
            faults = settledFaults(sheet->iconPicker(), QSize(320, 380));
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
            EXPECT_TRUE(
                sheet->iconPicker()->screen()->geometry().contains(sheet->iconPicker()->frameGeometry()));
            // The picker may reach beyond the library window, so the picture covers the rectangle
            // that encloses both.
            keepScreen(window->frameGeometry().united(sheet->iconPicker()->frameGeometry()),
                       where + " emoji-picker");
            // A joined emoji (a person and a palette) chosen shows on the icon field and, once the
            // collection is made, in its sidebar row.
            const QString artist = QStringLiteral("🧑‍🎨");
            // Both sizes use the same library. At 1024x700 no row has this emoji and the
            // collection is made; at 1440x900 the row is already there, and the sheet is cancelled
            // instead so that no second one is added.
            const bool made = std::ranges::any_of(sidebar->findChildren<CollectionTreeRow*>(),
                                                  [&](const CollectionTreeRow* row) {
                                                      return row->iconText() == artist;
                                                  });
            sheet->iconPicker()->searchField()->setText(QStringLiteral("artist"));
            // The search has to narrow the cells to exactly one, which is what makes the first
            // cell below certain to be the artist.
            ASSERT_EQ(sheet->iconPicker()->cells().size(), 1);
            // Another emoji is put into the custom field before the cell is clicked, so the check
            // of the icon field also shows that the clicked cell prevails over it.
            sheet->iconPicker()->customField()->setText(QStringLiteral("✍️"));
            settle();
            keepScreen(sheet->iconPicker()->frameGeometry(), where + " emoji-picker-search");
            sheet->iconPicker()->cells().first()->click();
            settle();
            EXPECT_EQ(sheet->iconButton()->emoji(), artist);
            keepScreen(window->frameGeometry(), where + " icon-field");
            if (made) {
                sheet->reject();
            } else {
                sheet->nameField()->setText(QStringLiteral("Artists"));
                sheet->primaryButton()->click();
            }
            // Both ways of ending the sheet must leave the sidebar without one, whether it was
            // cancelled or the collection was created.
            EXPECT_TRUE(waitUntil([&] { return !sidebar->presentedSheet(); }));
            EXPECT_TRUE(waitUntil([&] {
                // The rows are searched anew on each try, since the sidebar may rebuild them when
                // the collection arrives, and the row must be visible and not merely exist.
                return std::ranges::any_of(sidebar->findChildren<CollectionTreeRow*>(),
                                           [&](const CollectionTreeRow* row) {
                                               return row->isVisible() && row->iconText() == artist;
                                           });
            }));
            settle();
            keepScreen(window->frameGeometry(), where + " collection-rows");
        }
    }
}
