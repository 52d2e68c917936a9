/*
 * Declares a sign-in form that keeps its state in a separate model and exposes its widgets through
 * read-only accessors.
 */
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel::core {
class AuthService;
}

namespace cadrel::app {

class SignInPlaceholderModel;

// The signed-out screen: e-mail or user name and password, enough to reach the library.
class SignInPlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit SignInPlaceholderView(core::AuthService* auth, QWidget* parent = nullptr);

    SignInPlaceholderModel* model() const { return m_model; }
    QLineEdit* identifierField() const { return m_identifier; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* submitButton() const { return m_submit; }
    QLabel* errorLabel() const { return m_error; }

private:
    void refresh();

    // The model and the widgets are created with this view as parent, so Qt's object tree deletes
    // them and no destructor is needed.
    SignInPlaceholderModel* m_model;
    QLineEdit* m_identifier;
    QLineEdit* m_password;
    QPushButton* m_submit;
    QLabel* m_error;
};

} // namespace cadrel::app
