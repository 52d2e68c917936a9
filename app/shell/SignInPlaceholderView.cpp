/*
 * Builds a centred sign-in column and ties it to its model in both directions. Typing goes through
 * the setters into the model, whose changed() signal calls refresh() to update the button and the
 * error line. refresh() never writes to the input fields, so typing cannot set off a loop.
 */
#include "app/shell/SignInPlaceholderView.h"

#include "app/shell/SignInPlaceholderModel.h"
#include "theme/PrimaryButtonStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

SignInPlaceholderView::SignInPlaceholderView(core::AuthService* auth, QWidget* parent)
    : QWidget(parent), m_model(new SignInPlaceholderModel(auth, this)), m_identifier(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_submit(new QPushButton("Sign In", this)), m_error(new QLabel(this)) {
    setObjectName("SignInPlaceholderView");
    auto* outer = new QVBoxLayout(this);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* title = new QLabel("Cadrel", this);
    QFont titleFont = title->font();
    // Scales with the user's font: a 10 point default gives a 22 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = new QLabel("Sign in to your prompt library", this);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    m_identifier->setPlaceholderText("Email or username");
    m_password->setPlaceholderText("Password");
    m_password->setEchoMode(QLineEdit::Password);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xd0, 0x30, 0x30));
    m_error->setPalette(errorPalette);
    theme::PrimaryButtonStyle::apply(m_submit);
    // The list order is the order from top to bottom, with the error last.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{title, subtitle, m_identifier, m_password, m_submit, m_error})
        column->addWidget(widget);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // A layout cannot have a fixed width, so a 320 pixel box carries the column. setLayout() also
    // makes the widgets children of the box. The stretches on all four sides keep it centred.
    auto* box = new QWidget(this);
    box->setLayout(column);
    box->setFixedWidth(320);
    row->addWidget(box);
    row->addStretch();
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    connect(m_identifier, &QLineEdit::textChanged, m_model, &SignInPlaceholderModel::setIdentifier);
    connect(m_password, &QLineEdit::textChanged, m_model, &SignInPlaceholderModel::setPassword);
    connect(m_submit, &QPushButton::clicked, m_model, &SignInPlaceholderModel::submit);
    // Return reaches submit() even while the button is disabled, so the model's own canSubmit()
    // check is what stops an incomplete form.
    connect(m_identifier, &QLineEdit::returnPressed, m_model, &SignInPlaceholderModel::submit);
    connect(m_password, &QLineEdit::returnPressed, m_model, &SignInPlaceholderModel::submit);
    connect(m_model, &SignInPlaceholderModel::changed, this, &SignInPlaceholderView::refresh);
    // Sets the starting state, since the model has emitted nothing yet: empty fields disable the
    // button, and the empty error line is hidden.
    refresh();
}

void SignInPlaceholderView::refresh() {
    m_submit->setEnabled(m_model->canSubmit());
    m_error->setText(m_model->errorText());
    m_error->setVisible(!m_model->errorText().isEmpty());
}

} // namespace cadrel::app
