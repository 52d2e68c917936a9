#include "app/auth/AuthScreenModel.h"
#include "app/auth/AuthView.h"
#include "app/auth/WebAuthCallbackInbox.h"
#include "core/api/AuthService.h"
#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using cadrel::app::AuthMode;
using cadrel::app::AuthView;

namespace {

// The main window as the application arranges it: the sign-in screen while signed out, replaced
// by the library as soon as the session signs in.
class MainWindow : public QMainWindow {
public:
    MainWindow(cadrel::core::AuthService* auth, cadrel::app::WebAuthCallbackInbox* inbox) {
        setObjectName("main");
        setMinimumSize(900, 600);
        auto* stack = new QStackedWidget;
        signIn = new AuthView(auth, inbox);
        library = new QLabel("Library");
        library->setObjectName("library");
        stack->addWidget(signIn);
        stack->addWidget(library);
        setCentralWidget(stack);
        connect(auth, &cadrel::core::AuthService::isAuthenticatedChanged, this, [this, auth, stack] {
            if (auth->isAuthenticated()) {
                stack->setCurrentWidget(library);
                signIn->deleteLater();
            }
        });
    }

    QPointer<AuthView> signIn;
    QLabel* library;
};

QLineEdit* visibleField(QWidget* root, const QString& placeholder) {
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (edit->isVisible() && edit->placeholderText() == placeholder)
            return edit;
    }
    return nullptr;
}

void typeInto(QWidget* root, const QString& placeholder, const QString& text) {
    QLineEdit* edit = visibleField(root, placeholder);
    ASSERT_TRUE(edit) << placeholder.toStdString();
    edit->activateWindow();
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(SignInFlow, RegisterVerifyAndSeeTheLibrary) {
    cadrel::test::FakeService service;
    cadrel::test::ClientFixture client(service.baseUrl());
    cadrel::core::AuthService auth(client.client.get());
    cadrel::app::WebAuthCallbackInbox inbox;
    QCoro::waitFor(auth.bootstrap());

    MainWindow window(&auth, &inbox);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();

    QTest::mouseClick(window.findChild<QPushButton*>("createOne"), Qt::LeftButton);
    typeInto(&window, "Username", "dora");
    typeInto(&window, "Email", "dora@example.com");
    typeInto(&window, QString::fromUtf8("Password (≥ 8 characters)"), "correct horse");
    QTest::mouseClick(window.findChild<QPushButton*>("primary"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.signIn && window.signIn->model()->mode().kind == AuthMode::Kind::verifyEmail; },
        10'000));

    const auto code = service.verificationCode("dora");
    ASSERT_TRUE(code);
    typeInto(&window, "6-digit code", *code);
    QTest::keyClick(visibleField(&window, "6-digit code"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.library->isVisible(); }, 10'000));
    EXPECT_TRUE(auth.isAuthenticated());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.signIn.isNull(); }, 10'000));

    // Signing out and in again with the password lands in the library too.
    auth.logout();
    EXPECT_FALSE(auth.isAuthenticated());
    MainWindow second(&auth, &inbox);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    typeInto(&second, "Email or username", "dora");
    typeInto(&second, "Password", "correct horse");
    QTest::keyClick(visibleField(&second, "Password"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.library->isVisible(); }, 10'000));
    EXPECT_TRUE(auth.isAuthenticated());
}
