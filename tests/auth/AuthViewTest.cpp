/*
 * Drives the sign-in screen and the onboarding sheet with simulated key presses and mouse clicks,
 * then checks both what is on screen and what reached a fake service. The AuthViewTest fixture
 * builds one shown view per test and finds its widgets by placeholder text or object name, so
 * changing such a string in the screen breaks these tests. Results that arrive later are awaited
 * with waitUntil on a model, session or widget condition before the checks that depend on them.
 * The web sign-in tests build their own view, because each needs a particular browser behaviour:
 * one that stays open, or a desktop that opens none.
 */
#include "app/auth/AuthView.h"
#include "app/auth/AuthScreenModel.h"
#include "app/auth/OnboardingModel.h"
#include "app/auth/OnboardingView.h"
#include "tests/auth/AuthFixture.h"
#include "tests/auth/FakeBrowser.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/StandInDesktop.h"
#include "tests/theme/Contrast.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>

using cadrel::app::AuthMode;
using cadrel::app::AuthView;
using cadrel::app::OnboardingModel;
using cadrel::app::OnboardingView;
using cadrel::test::AuthFixture;
using cadrel::test::waitUntil;

namespace {

class AuthViewTest : public ::testing::Test {
protected:
    AuthViewTest() {
        // The view has to be shown before any test body runs: isVisible() is false for a child of
        // a hidden window, so field() and visibleFields() would find nothing.
        view->resize(640, 720);
        view->show();
    }

    // Hidden edits are skipped, so a placeholder used in two modes, such as "Email" in
    // registration and password reset, gives the one on screen now. The result is null when
    // nothing matches, and tests that dereference it directly rely on the right mode being shown.
    QLineEdit* field(const QString& placeholder) const {
        for (QLineEdit* edit : view->findChildren<QLineEdit*>()) {
            if (edit->placeholderText() == placeholder && edit->isVisible())
                return edit;
        }
        return nullptr;
    }
    // Finds hidden buttons as well, unlike field(), which is what lets a test assert that a button
    // is not visible in some mode.
    QPushButton* button(const char* name) const { return view->findChild<QPushButton*>(name); }
    // The names keep the order in which findChildren walks the object tree, so comparing the list
    // checks that order as well as which fields are present.
    QStringList visibleFields() const {
        QStringList names;
        for (QLineEdit* edit : view->findChildren<QLineEdit*>()) {
            if (edit->isVisible())
                names.append(edit->placeholderText());
        }
        return names;
    }
    // Replaces the field's content: selectAll makes the first key overwrite what was there. A
    // failed ASSERT_TRUE leaves only this helper, not the test that called it, so the placeholder
    // is printed to show which field was missing.
    void type(const QString& placeholder, const QString& text) {
        QLineEdit* edit = field(placeholder);
        ASSERT_TRUE(edit) << placeholder.toStdString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Declared before the view because the view is built from its auth service and inbox; members
    // are destroyed in reverse order, so the view goes first and never outlives them.
    AuthFixture f;
    std::unique_ptr<AuthView> view = std::make_unique<AuthView>(cadrel::app::AuthServices{f.auth, f.inbox});
};

} // namespace

TEST_F(AuthViewTest, EachModeShowsItsFieldsAndFooter) {
    EXPECT_EQ(visibleFields(), (QStringList{"Email or username", "Password"}));
    EXPECT_TRUE(button("apple")->isVisible());
    EXPECT_TRUE(button("google")->isVisible());
    EXPECT_EQ(button("apple")->text(), "Sign in with Apple");
    EXPECT_EQ(button("google")->text(), "Sign in with Google");
    EXPECT_TRUE(button("forgotPassword")->isVisible());
    EXPECT_EQ(view->findChild<QLabel*>("subtitle")->text(), "Sign in to your prompt library");

    // The links are clicked in sequence on one view, so this also checks that leaving a mode hides
    // the widgets that belong to it. Password reset is reached by way of sign-in, where its link
    // is shown.
    QTest::mouseClick(button("createOne"), Qt::LeftButton);
    EXPECT_EQ(visibleFields(),
              (QStringList{"Username", "Email", QString::fromUtf8("Password (≥ 8 characters)")}));
    EXPECT_FALSE(button("apple")->isVisible());
    EXPECT_TRUE(button("signIn")->isVisible());
    EXPECT_EQ(button("primary")->text(), "Create Account");

    QTest::mouseClick(button("signIn"), Qt::LeftButton);
    QTest::mouseClick(button("forgotPassword"), Qt::LeftButton);
    EXPECT_EQ(visibleFields(), (QStringList{"Email"}));
    EXPECT_TRUE(button("backToSignIn")->isVisible());
    EXPECT_FALSE(button("google")->isVisible());
    EXPECT_EQ(button("primary")->text(), "Send Reset Email");
}

TEST_F(AuthViewTest, TheButtonFollowsCanSubmitAndSharedTextsShowInBothForms) {
    EXPECT_FALSE(button("primary")->isEnabled());
    type("Email or username", "alice");
    // Seven characters are enough for signing in but one short of the eight that registration asks
    // for, so the same text gives an enabled button here and a disabled one after the switch.
    type("Password", "1234567");
    EXPECT_TRUE(button("primary")->isEnabled());
    QTest::mouseClick(button("createOne"), Qt::LeftButton);
    EXPECT_EQ(field(QString::fromUtf8("Password (≥ 8 characters)"))->text(), "1234567");
    type("Username", "alice");
    type("Email", "alice@example.com");
    EXPECT_FALSE(button("primary")->isEnabled());
    // Keys go straight to the field instead of through type(), whose selectAll would replace the
    // seven characters with the single "8". Added to them it makes eight, and the button becomes
    // enabled.
    QTest::keyClicks(field(QString::fromUtf8("Password (≥ 8 characters)")), "8");
    EXPECT_TRUE(button("primary")->isEnabled());
    QTest::mouseClick(button("signIn"), Qt::LeftButton);
    QTest::mouseClick(button("forgotPassword"), Qt::LeftButton);
    // The address typed for registration is carried over to the reset form, although the mode
    // changed twice in between.
    EXPECT_EQ(field("Email")->text(), "alice@example.com");
}

TEST_F(AuthViewTest, ReturnInTheLastFieldSendsEvenWhenTheButtonIsDisabled) {
    type("Password", "pw");
    ASSERT_FALSE(button("primary")->isEnabled());
    // The identifier is still empty, which is why the button is disabled. Return does not depend
    // on the button's state, so exactly one login request is expected, and its failure has to show
    // up as the error line.
    QTest::keyClick(field("Password"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view->model()->isSubmitting(); }));
    EXPECT_EQ(f.requestsTo("/api/auth/login").size(), 1);
    auto* error = view->findChild<QLabel*>("error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Invalid credentials");
    // The label must be at least as wide as its text measured in its own font, so the message is
    // not cut off.
    EXPECT_GE(error->width(), error->fontMetrics().horizontalAdvance(error->text()));
    // Return in the identifier field does nothing.
    QTest::keyClick(field("Email or username"), Qt::Key_Return);
    // A request that must not happen gives no condition to wait for, so the event loop runs for a
    // short while to let a wrongly sent one reach the service before the count is checked again.
    QTest::qWait(50);
    EXPECT_EQ(f.requestsTo("/api/auth/login").size(), 1);
}

TEST_F(AuthViewTest, ButtonThenReturnSendsOneRequest) {
    type("Email or username", "alice");
    type("Password", "pw");
    // Holds back the first answer so that the Return key and the Google click below fall inside
    // the running submission. With an immediate answer they could come after it and prove nothing.
    f.service.delayNext(1, std::chrono::milliseconds(200));
    QTest::mouseClick(button("primary"), Qt::LeftButton);
    EXPECT_FALSE(button("primary")->isEnabled());
    EXPECT_FALSE(button("apple")->isEnabled());
    EXPECT_TRUE(button("createOne")->isEnabled()); // links stay usable
    QTest::keyClick(field("Password"), Qt::Key_Return);
    QTest::mouseClick(button("google"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->model()->isSubmitting(); }));
    EXPECT_EQ(f.requestsTo("/api/auth/login").size(), 1);
    // Checks the service rather than the button alone: a click on the disabled button must not
    // have started a web sign-in behind the running login.
    EXPECT_TRUE(f.requestsTo("/api/auth/google/start").isEmpty());
}

TEST_F(AuthViewTest, RegistrationThenCodeShowsTheUserNameAndSignsIn) {
    QTest::mouseClick(button("createOne"), Qt::LeftButton);
    type("Username", "carol");
    type("Email", "carol@example.com");
    type(QString::fromUtf8("Password (≥ 8 characters)"), "password123");
    QTest::keyClick(field(QString::fromUtf8("Password (≥ 8 characters)")), Qt::Key_Return);
    // The verification step is reached only after the service has answered the registration, so
    // the mode is awaited before the fields are read.
    ASSERT_TRUE(waitUntil([&] { return view->model()->mode().kind == AuthMode::Kind::verifyEmail; }));
    EXPECT_EQ(visibleFields(), (QStringList{"6-digit code"}));
    bool sawCodeLine = false;
    // The line is searched for by its text among all labels, and must be visible to count. It
    // names the username, carol, not the email address that was typed.
    for (QLabel* label : view->findChildren<QLabel*>())
        sawCodeLine |= label->isVisible() && label->text() == "Code sent to carol";
    EXPECT_TRUE(sawCodeLine);
    auto* info = view->findChild<QLabel*>("info");
    EXPECT_EQ(info->text(), "We've emailed a 6-digit verification code.");
    EXPECT_TRUE(info->isVisible());
    EXPECT_GE(info->width(), info->fontMetrics().horizontalAdvance(info->text())); // shown whole
    for (const auto& [name, palette] : {std::pair{"light", cadrel::theme::SystemColors::lightPalette()},
                                        std::pair{"dark", cadrel::theme::SystemColors::darkPalette()}}) {
        view->setPalette(palette);
        const QImage shot = view->grab().toImage();
        // The grab covers the whole view, so the label's corner is mapped into view coordinates to
        // measure the contrast over the info line alone.
        const QRect area(info->mapTo(view.get(), QPoint(0, 0)), info->size());
        EXPECT_GE(cadrel::test::textContrast(shot, area), 4.5) << "the green info line in " << name;
    }

    // The root view drops the screen the moment the session signs in.
    QPointer<AuthView> watched(view.get());
    // Without a context object the lambda is called directly, so the view is destroyed inside the
    // signal's emission, before the code after the emission continues. The sign-in has to survive
    // that. From then on the fixture's view is null, and field(), button() and type() must not be
    // used.
    QObject::connect(&f.auth, &cadrel::core::AuthService::isAuthenticatedChanged, [this] { view.reset(); });
    type("6-digit code", *f.service.verificationCode("carol"));
    QTest::mouseClick(button("primary"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.auth.isAuthenticated(); }));
    EXPECT_FALSE(watched);
}

TEST_F(AuthViewTest, ScreenshotsInLightAndDark) {
    view->setPalette(cadrel::theme::SystemColors::lightPalette());
    view->resize(640, 720);
    const QImage light = view->grab().toImage();
    // The picture is replaced on every run, and a path that cannot be written fails the test.
    EXPECT_TRUE(light.save("/tmp/cadrel-signin-light.png"));
    view->setPalette(cadrel::theme::SystemColors::darkPalette());
    const QImage dark = view->grab().toImage();
    EXPECT_TRUE(dark.save("/tmp/cadrel-signin-dark.png"));
    // The window backgrounds differ: the screen follows the appearance.
    EXPECT_GT(qGray(light.pixel(5, 5)), qGray(dark.pixel(5, 5)));
}

TEST(OnboardingViewTest, StepsChipsAndDoneCloseTheSheet) {
    cadrel::test::FakeService service;
    const auto account = service.addSignedInUser();
    cadrel::test::ClientFixture client(service.baseUrl(), account.token);
    int pulls = 0;
    QWidget window;
    window.show();
    OnboardingView* view = OnboardingView::present(&window, {client.client.get(),
                                                             [&pulls]() -> QCoro::Task<> {
                                                                 // QCoro tasks start running at the call, and this
                                                                 // one finishes without suspending, so the count has
                                                                 // gone up by the time the call returns. A co_await
                                                                 // placed before it would make the captured reference
                                                                 // depend on how long the lambda object lives.
                                                                 ++pulls;
                                                                 co_return;
                                                             },
                                                             &client.network});
    // Closing may either delete the sheet or just hide it. The guarded pointer lets the final wait
    // accept both without reading a deleted widget.
    QPointer<QWidget> sheet(view->window());
    auto* primary = view->findChild<QPushButton*>("primary");
    auto* back = view->findChild<QPushButton*>("back");
    EXPECT_EQ(primary->text(), "Get Started");
    EXPECT_FALSE(back->isVisible());
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(primary->text(), "Continue");
    // No area has been picked yet, so the personalize step cannot be left; the click on "creative"
    // below is what enables the button.
    EXPECT_FALSE(primary->isEnabled());
    EXPECT_TRUE(back->isVisible());
    QTest::mouseClick(view->findChild<QPushButton*>("creative"), Qt::LeftButton);
    EXPECT_TRUE(primary->isEnabled());
    QTest::mouseClick(view->findChild<QPushButton*>("beginner"), Qt::LeftButton);
    QTest::mouseClick(primary, Qt::LeftButton);
    // Both conditions are needed: the pull shows that the report was accepted, and the enabled
    // button shows that the submission is over, so the click on "Done" will be taken.
    ASSERT_TRUE(waitUntil([&] { return pulls == 1 && primary->isEnabled(); }));
    EXPECT_EQ(primary->text(), "Done");
    const auto body = service.requests().last().json().toObject();
    EXPECT_EQ(body["experience"].toString(), "beginner");
    QTest::mouseClick(primary, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}

TEST(AuthViewWebSignIn, CancelWhileTheBrowserIsOpenShowsNothingAndEnablesTheButtons) {
    AuthFixture f;
    cadrel::test::FakeBrowser browser(f.inbox);
    // The browser records the address but never answers, so the sign-in stays pending until Cancel
    // ends it.
    browser.setBehaviour(cadrel::test::FakeBrowser::Behaviour::stay);
    AuthView view(f.actions(browser.opener()));
    view.show();
    auto* cancel = view.findChild<QPushButton*>("cancelWebSignIn");
    auto* google = view.findChild<QPushButton*>("google");
    EXPECT_FALSE(cancel->isVisible());
    QTest::mouseClick(google, Qt::LeftButton);
    // The opener is called only once the sign-in address is known, so this also waits out the
    // exchange with the service that comes before it.
    ASSERT_TRUE(waitUntil([&] { return !browser.opened().isEmpty(); }));
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(google->isEnabled());
    EXPECT_FALSE(view.findChild<QPushButton*>("apple")->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return google->isEnabled(); }));
    EXPECT_FALSE(cancel->isVisible());
    // Giving up is the user's own choice and is not reported as a failure; the session stays
    // signed out.
    EXPECT_FALSE(view.findChild<QLabel*>("error")->isVisible());
    EXPECT_FALSE(f.auth.isAuthenticated());
}

// No browser could take the sign-in address (xdg-open finds none): the address is shown to open in
// a browser by hand, and it holds the service's one-time state but not the nonce the application
// keeps. The screen stays usable: opened by hand the address signs in, and Cancel gives up the wait.
TEST(AuthViewWebSignIn, WithoutABrowserTheAddressIsShownAndTheScreenStaysUsable) {
    // Both ways out of the same waiting state are run, each with a fresh service, desktop and view
    // so that nothing carries over from the first to the second.
    for (const bool openedByHand : {true, false}) {
        SCOPED_TRACE(openedByHand ? "opened by hand" : "given up");
        AuthFixture f;
        cadrel::test::StandInDesktop desktop(3);
        AuthView view(cadrel::app::AuthServices{f.auth, f.inbox});
        view.resize(640, 720);
        view.show();
        view.activateWindow();
        auto* google = view.findChild<QPushButton*>("google");
        auto* cancel = view.findChild<QPushButton*>("cancelWebSignIn");
        QTest::mouseClick(google, Qt::LeftButton);

        const cadrel::test::StandInDesktop::Told told = cadrel::test::StandInDesktop::waitForUnopened();
        ASSERT_EQ(desktop.opened().size(), 1);
        const QUrl page(desktop.opened().constFirst());
        // The address is compared in its fully encoded form, since the text has to work when
        // copied into a browser by hand.
        EXPECT_EQ(told.text,
                  "No web browser could be opened. The page is at:\n" + page.toString(QUrl::FullyEncoded));
        EXPECT_TRUE(QUrlQuery(page).hasQueryItem("state"));
        const QList<cadrel::test::FakeRequest> starts = f.requestsTo("/api/auth/google/start");
        ASSERT_EQ(starts.size(), 1);
        // The nonce is read from the start request the application sent, the one place where the
        // test can see it, and must not turn up in the text shown to the user.
        const QString nonce = starts.constFirst().json().toObject().value("client_nonce").toString();
        ASSERT_FALSE(nonce.isEmpty());
        EXPECT_FALSE(told.text.contains(nonce));
        // The message does not end the attempt: Cancel is still offered, so the application goes
        // on waiting for a callback.
        ASSERT_TRUE(waitUntil([&] { return cancel->isVisible(); }));

        if (openedByHand) {
            QNetworkAccessManager network;
            QNetworkRequest request(page);
            // The redirect leads back into the application and is not a page to load. With manual
            // handling the reply stops at the redirect, and its Location header can be read and
            // delivered to the inbox as the callback.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            std::unique_ptr<QNetworkReply> reply(network.get(request));
            ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
            EXPECT_TRUE(f.inbox.deliver(QUrl(QString::fromUtf8(reply->rawHeader("Location")))));
            EXPECT_TRUE(waitUntil([&] { return f.auth.isAuthenticated(); }));
        } else {
            QTest::mouseClick(cancel, Qt::LeftButton);
            // The Google button coming back marks the end of the wait, after which the screen must
            // look as it did before the attempt.
            ASSERT_TRUE(waitUntil([&] { return google->isEnabled(); }));
            EXPECT_FALSE(cancel->isVisible());
            EXPECT_TRUE(view.findChild<QPushButton*>("apple")->isEnabled());
            EXPECT_FALSE(view.findChild<QLabel*>("error")->isVisible());
            EXPECT_FALSE(f.auth.isAuthenticated());
        }
    }
}
