#pragma once

#include "app/auth/AuthServices.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;

namespace cadrel::core {
class AuthService;
}

namespace cadrel::app {

class AuthScreenActions;
class AuthScreenModel;
class WebAuthCallbackInbox;

// The screen the main window shows while nobody is signed in: sign in, create an account, confirm
// it with the e-mailed code, or ask for a password-reset e-mail; Google and Apple in sign-in mode.
class AuthView : public QWidget {
    Q_OBJECT
public:
    // The browser sign-in's answer arrives in `inbox`.
    explicit AuthView(const AuthServices& services, QWidget* parent = nullptr);
    explicit AuthView(std::shared_ptr<AuthScreenActions> actions, QWidget* parent = nullptr);
    ~AuthView() override;

    AuthScreenModel* model() const { return m_model; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Fields;

    void build();
    QWidget* buildHeader();
    QWidget* buildFields();
    QWidget* buildWebSignIn();
    QWidget* buildFooter();
    QPushButton* makeLink(const QString& title, bool accent);
    QPushButton* makeProviderButton(const QString& symbol, const QString& title);
    void bindField(QLineEdit* edit, void (AuthScreenModel::*setter)(const QString&), bool submitsOnReturn);
    void submit();
    void render();
    void applyColours();

    AuthScreenModel* m_model;
    std::unique_ptr<Fields> m_fields;
};

} // namespace cadrel::app
