/*
 * Drives the real window against a fake service through registration, email confirmation, logout
 * and a second sign-in. Input goes through the visible widgets, and the test then waits for the
 * view models to report the next state, since the answers arrive through the event loop. The order
 * matters: the confirmation needs the code created by the registration, and the last sign-in needs
 * the confirmed account.
 */
#include "app/auth/AuthScreenModel.h"
#include "app/auth/AuthView.h"
#include "app/common/FocusedValues.h"
#include "app/shell/RootView.h"
#include "tests/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using cadrel::app::AuthMode;
using cadrel::app::AuthView;
using cadrel::app::FocusedValues;
using cadrel::app::RootView;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = cadrel::app::RootViewModel::Content;

namespace {

// Fields are told apart by placeholder. Hidden ones are skipped because a form that isn't showing
// may hold a field with the same text; null means no visible match.
QLineEdit* visibleField(QWidget* root, const QString& placeholder) {
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (edit->isVisible() && edit->placeholderText() == placeholder)
            return edit;
    }
    return nullptr;
}

// Clicks into the field on the X server and types there, as a user would.
void typeInto(QWidget* root, const QString& placeholder, const QString& text) {
    QLineEdit* edit = visibleField(root, placeholder);
    // A fatal assertion leaves only this helper, and the calling test carries on with its next
    // step.
    ASSERT_TRUE(edit) << placeholder.toStdString();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(SignInFlow, RegisterConfirmSignInAndSeeTheLibrary) {
    ShellFixture f;
    auto services = f.makeServices();
    FocusedValues focused(false);
    RootView window(services.get(), &focused);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.model()->content() == Content::signIn; }));
    // A guarded pointer, because the screen is destroyed when the library replaces it and the test
    // has to notice that.
    QPointer<AuthView> signIn = qobject_cast<AuthView*>(window.content());
    ASSERT_TRUE(signIn);

    QTest::mouseClick(signIn->findChild<QPushButton*>("createOne"), Qt::LeftButton);
    typeInto(&window, "Username", "dora");
    typeInto(&window, "Email", "dora@example.com");
    typeInto(&window, QString::fromUtf8("Password (≥ 8 characters)"), "correct horse");
    QTest::mouseClick(signIn->findChild<QPushButton*>("primary"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return signIn->model()->mode().kind == AuthMode::Kind::verifyEmail; }));
    // The code step continues with the user name, not the email address.
    EXPECT_EQ(signIn->model()->mode().identifier, "dora");

    // Stands in for reading the email: the fake service hands out the code it created for this
    // user.
    const auto code = f.service.verificationCode("dora");
    ASSERT_TRUE(code);
    typeInto(&window, "6-digit code", *code);
    QTest::keyClick(visibleField(&window, "6-digit code"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.model()->content() == Content::library; }));
    ASSERT_TRUE(waitUntil([&] { return signIn.isNull(); })); // the screen is gone, nothing touched it
    EXPECT_TRUE(window.content()->isVisible());

    // Signed out, the sign-in screen returns; the password now signs in straight to the library.
    services->auth()->logout();
    // This is a new screen, as the first one is gone, so the fields are looked up from the window
    // again.
    ASSERT_TRUE(waitUntil([&] { return window.model()->content() == Content::signIn; }));
    typeInto(&window, "Email or username", "dora");
    typeInto(&window, "Password", "correct horse");
    QTest::keyClick(visibleField(&window, "Password"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.model()->content() == Content::library; }));
    EXPECT_TRUE(services->auth()->isAuthenticated());
}
