/*
 * Builds the sign-in screen's widgets once and then only shows, hides and refills them from the
 * model. Typing goes through bindField() into the model's setters and clicks go to its operations;
 * each change comes back as changed(), on which render() rewrites the whole screen. Colours are
 * kept apart in applyColours(), which runs at construction and on each palette change. The
 * constructor's order matters: build() fills the Fields pointers that both of the others
 * dereference without a check.
 */
#include "app/auth/AuthView.h"

#include "app/auth/AuthScreenModel.h"
#include "app/auth/ServiceAuthScreenActions.h"
#include "app/common/UnopenedLink.h"
#include "core/api/AuthService.h"
#include "theme/AppColors.h"
#include "theme/BrandLogo.h"
#include "theme/MacDesignTokens.h"
#include "theme/PrimaryButtonStyle.h"
#include "theme/SmallSpinner.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

// Shared width in pixels of fields, messages and buttons, so that they line up as one column.
constexpr int formWidth = 320;

using theme::TextStyles::systemFont;

QFont captionFont() {
    return systemFont(10);
}
QFont calloutFont() {
    return systemFont(12);
}

// The placeholder doubles as the accessible name, because the fields have no visible label of
// their own. `secure` masks what is typed.
QLineEdit* makeField(const QString& placeholder, bool secure) {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    edit->setMaximumWidth(formWidth);
    return edit;
}

QLabel* makeMessageLabel() {
    auto* label = new QLabel;
    label->setFont(calloutFont());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    // The full column width: a wrapping label left to its own size hint shows only a sliver.
    label->setFixedWidth(formWidth);
    // Lets the user select a message and copy it, for instance to quote an error.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Writes alpha first, as "#AARRGGBB", which Qt style sheets accept: opaque white becomes
// "#ffffffff". The plain name() would drop the transparency that several of these colours depend
// on.
QString colourName(const QColor& color) {
    return color.name(QColor::HexArgb);
}

} // namespace

// The widgets that render() and applyColours() come back to after build(). The pointers own
// nothing: the widgets belong to the Qt parent tree under the view.
struct AuthView::Fields {
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QWidget* loginGroup = nullptr;
    QWidget* registerGroup = nullptr;
    QWidget* verifyGroup = nullptr;
    QWidget* forgotGroup = nullptr;
    QLineEdit* identifier = nullptr;
    QLineEdit* loginPassword = nullptr;
    QLineEdit* username = nullptr;
    QLineEdit* registerEmail = nullptr;
    QLineEdit* registerPassword = nullptr;
    QLabel* codeSentTo = nullptr;
    QLineEdit* code = nullptr;
    QLineEdit* resetEmail = nullptr;
    QLabel* info = nullptr;
    QLabel* error = nullptr;
    QPushButton* primary = nullptr;
    theme::SmallSpinner* spinner = nullptr;
    QWidget* webSignIn = nullptr;
    QLabel* orLabel = nullptr;
    QList<QFrame*> separatorLines;
    QPushButton* apple = nullptr;
    QPushButton* google = nullptr;
    QPushButton* cancelWeb = nullptr;
    QWidget* loginFooter = nullptr;
    QWidget* registerFooter = nullptr;
    QWidget* backFooter = nullptr;
    // These three lists collect widgets as they are made, so that applyColours() can restyle each
    // group without naming its members.
    QList<QLabel*> questions;
    QList<QPushButton*> accentLinks;
    QList<QPushButton*> quietLinks;
};

namespace {

// The attempt outlives the screen: the address no browser took is shown over whatever window is in
// front when that turns out.
WebSignInService::Browser desktopBrowser(WebAuthCallbackInbox& inbox) {
    WebSignInService::Browser browser;
    // Only the address is stored, so the inbox has to outlive the sign-in attempts that use it.
    browser.inbox = &inbox;
    // Captures nothing of the view, so it can still run after the screen has closed. The parent
    // window is looked up at the time of the call.
    browser.unopened = [](const QUrl& url) { UnopenedLink::show(url, QApplication::activeWindow()); };
    return browser;
}

} // namespace

// Builds the real actions and delegates; once the other constructor has finished, m_model exists
// and can be tied to the service's wait text.
AuthView::AuthView(const AuthServices& services, QWidget* parent)
    : AuthView(std::make_shared<ServiceAuthScreenActions>(&services.auth, desktopBrowser(services.inbox)),
               parent) {
    core::AuthService* auth = &services.auth;
    const auto waitChanged = [this, auth] { m_model->setWaiting(auth->signInWait()); };
    // The model is the connection's context, so the connection ends with it even though the
    // service lives on.
    connect(auth, &core::AuthService::signInWaitChanged, m_model, waitChanged);
    // Takes up a wait that began before this screen was made, for which no further signal may
    // come.
    waitChanged();
}

AuthView::AuthView(std::shared_ptr<AuthScreenActions> actions, QWidget* parent)
    : QWidget(parent), m_model(new AuthScreenModel(std::move(actions), this)),
      m_fields(std::make_unique<Fields>()) {
    // Also gives every widget a parent. render() calls setVisible(true), which would open a widget
    // without a parent as a window of its own.
    build();
    connect(m_model, &AuthScreenModel::changed, this, &AuthView::render);
    applyColours();
    render();
}

// Defined here because unique_ptr needs the complete Fields type to delete it, and that type
// exists only in this file.
AuthView::~AuthView() = default;

// Stacks header, fields, messages, primary button, browser sign-in and footer in one column. Parts
// made without a parent get one when their layout is attached to a widget.
void AuthView::build() {
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(buildHeader(), 0, Qt::AlignHCenter);
    // With the column's own spacing at 0, this alone sets the 32 pixels between header and form.
    columnLayout->addSpacing(8 + 24);

    auto* form = new QVBoxLayout;
    form->setSpacing(12);
    form->addWidget(buildFields(), 0, Qt::AlignHCenter);
    // Both messages have a fixed place between fields and button. While hidden they take no room,
    // so the form closes up.
    m_fields->info = makeMessageLabel();
    m_fields->info->setObjectName("info");
    m_fields->error = makeMessageLabel();
    m_fields->error->setObjectName("error");
    form->addWidget(m_fields->info, 0, Qt::AlignHCenter);
    form->addWidget(m_fields->error, 0, Qt::AlignHCenter);

    m_fields->primary = new QPushButton;
    m_fields->primary->setObjectName("primary");
    theme::PrimaryButtonStyle::apply(m_fields->primary, false);
    m_fields->primary->setFixedWidth(formWidth);
    m_fields->spinner = new theme::SmallSpinner(Qt::white);
    // The spinner sits in a layout inside the button itself, centred where render() blanks the
    // title during a request.
    auto* spinnerLayout = new QHBoxLayout(m_fields->primary);
    spinnerLayout->addWidget(m_fields->spinner, 0, Qt::AlignCenter);
    connect(m_fields->primary, &QPushButton::clicked, this, &AuthView::submit);
    form->addWidget(m_fields->primary, 0, Qt::AlignHCenter);
    form->addWidget(buildWebSignIn(), 0, Qt::AlignHCenter);
    form->addWidget(buildFooter(), 0, Qt::AlignHCenter);
    columnLayout->addLayout(form);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(48, 48, 48, 48);
    // Equal stretches above and below keep the column vertically centred as the window grows.
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
}

QWidget* AuthView::buildHeader() {
    auto* header = new QWidget;
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new theme::BrandLogo(56), 0, Qt::AlignHCenter);
    m_fields->title = new QLabel(QStringLiteral("Cadrel"));
    m_fields->title->setFont(systemFont(26, QFont::Bold));
    layout->addWidget(m_fields->title, 0, Qt::AlignHCenter);
    m_fields->subtitle = new QLabel;
    m_fields->subtitle->setObjectName("subtitle");
    m_fields->subtitle->setFont(systemFont(13));
    layout->addWidget(m_fields->subtitle, 0, Qt::AlignHCenter);
    return header;
}

// Ties one field to one model setter. Two fields may share a setter, as both password fields do,
// because the model keeps a single value for them.
void AuthView::bindField(QLineEdit* edit, void (AuthScreenModel::*setter)(const QString&),
                         bool submitsOnReturn) {
    // textEdited fires for the user's typing but not for setText(), so the values render() writes
    // back don't run through the setter again.
    connect(edit, &QLineEdit::textEdited, m_model, setter);
    // Return submits whatever canSubmit says: the service's answer decides.
    if (submitsOnReturn)
        connect(edit, &QLineEdit::returnPressed, this, &AuthView::submit);
}

QWidget* AuthView::buildFields() {
    // Wraps the fields of one mode in a box, so that render() can switch the mode by showing one
    // box and hiding the others.
    auto group = [](std::initializer_list<QWidget*> widgets, int spacing) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        for (QWidget* widget : widgets)
            layout->addWidget(widget);
        box->setFixedWidth(formWidth);
        return box;
    };
    Fields& f = *m_fields;
    f.identifier = makeField(QStringLiteral("Email or username"), false);
    f.loginPassword = makeField(QStringLiteral("Password"), true);
    f.username = makeField(QStringLiteral("Username"), false);
    f.registerEmail = makeField(QStringLiteral("Email"), false);
    f.registerPassword = makeField(QString::fromUtf8("Password (≥ 8 characters)"), true);
    f.codeSentTo = new QLabel;
    f.codeSentTo->setFont(captionFont());
    f.codeSentTo->setAlignment(Qt::AlignLeft);
    f.code = makeField(QStringLiteral("6-digit code"), false);
    f.resetEmail = makeField(QStringLiteral("Email"), false);

    // In each group only the last field submits on Return. In the earlier ones Return does
    // nothing, since the form is not yet filled to the end.
    bindField(f.identifier, &AuthScreenModel::setIdentifier, false);
    bindField(f.loginPassword, &AuthScreenModel::setPassword, true);
    bindField(f.username, &AuthScreenModel::setUsername, false);
    bindField(f.registerEmail, &AuthScreenModel::setEmail, false);
    bindField(f.registerPassword, &AuthScreenModel::setPassword, true);
    bindField(f.code, &AuthScreenModel::setVerificationCode, true);
    bindField(f.resetEmail, &AuthScreenModel::setEmail, true);

    f.loginGroup = group({f.identifier, f.loginPassword}, 12);
    f.registerGroup = group({f.username, f.registerEmail, f.registerPassword}, 12);
    // Tighter spacing than in the other groups, because the caption belongs to the code field
    // right below it.
    f.verifyGroup = group({f.codeSentTo, f.code}, 4);
    f.forgotGroup = group({f.resetEmail}, 12);

    auto* fields = new QWidget;
    auto* layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    // All four groups are stacked in the same layout. A hidden widget takes no space there, so the
    // visible one appears at the top.
    for (QWidget* g : {f.loginGroup, f.registerGroup, f.verifyGroup, f.forgotGroup})
        layout->addWidget(g);
    return fields;
}

QPushButton* AuthView::makeProviderButton(const QString& symbol, const QString& title) {
    auto* button = new QPushButton(title);
    // Keeps the symbol's name on the button. applyColours() reads it back to draw the icon anew in
    // the text colour of the current palette.
    button->setProperty("symbol", symbol);
    button->setFont(theme::TextStyles::font(theme::TextStyles::TextStyle::headline));
    button->setFixedWidth(formWidth);
    button->setMaximumHeight(44);
    button->setMinimumHeight(36);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* AuthView::buildWebSignIn() {
    Fields& f = *m_fields;
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* separator = new QWidget;
    auto* row = new QHBoxLayout(separator);
    row->setContentsMargins(0, 0, 0, 0);
    // The two lines are made before the row is filled, because the "or" label goes between them.
    // Both get stretch 1 there and so share the remaining width equally.
    for (int i = 0; i < 2; ++i) {
        auto* line = new QFrame;
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        f.separatorLines.append(line);
    }
    f.orLabel = new QLabel(QStringLiteral("or"));
    f.orLabel->setFont(captionFont());
    row->addWidget(f.separatorLines[0], 1);
    row->addWidget(f.orLabel);
    row->addWidget(f.separatorLines[1], 1);
    separator->setFixedWidth(formWidth);
    layout->addWidget(separator);

    f.apple = makeProviderButton(QStringLiteral("apple.logo"), QStringLiteral("Sign in with Apple"));
    f.apple->setObjectName("apple");
    f.google = makeProviderButton(QStringLiteral("g.circle.fill"), QStringLiteral("Sign in with Google"));
    f.google->setObjectName("google");
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the model turns failures into its error text.
    connect(f.apple, &QPushButton::clicked, this,
            [this] { m_model->startWebSignIn(WebSignInProvider::apple); });
    connect(f.google, &QPushButton::clicked, this,
            [this] { m_model->startWebSignIn(WebSignInProvider::google); });
    layout->addWidget(f.apple);
    layout->addWidget(f.google);

    // The browser runs outside the application, so the wait for its answer can be given up here.
    f.cancelWeb = makeLink(QStringLiteral("Cancel"), false);
    f.cancelWeb->setObjectName("cancelWebSignIn");
    // Only the model is told. The button disappears when the model reports that the browser
    // sign-in has ended.
    connect(f.cancelWeb, &QPushButton::clicked, m_model, &AuthScreenModel::cancelWebSignIn);
    layout->addWidget(f.cancelWeb, 0, Qt::AlignHCenter);
    f.webSignIn = box;
    return box;
}

// Makes a flat button that looks like a text link and files it in the list that decides its
// colour: accent links are larger and coloured, quiet ones use the caption font and the secondary
// colour.
QPushButton* AuthView::makeLink(const QString& title, bool accent) {
    auto* link = new QPushButton(title);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(accent ? systemFont(13) : captionFont());
    (accent ? m_fields->accentLinks : m_fields->quietLinks).append(link);
    return link;
}

QWidget* AuthView::buildFooter() {
    Fields& f = *m_fields;
    // Puts a question and its link side by side and remembers the label for recolouring. Capturing
    // by reference is fine, as the lambda is used only within this method.
    auto question = [&](const QString& text, QPushButton* link) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* label = new QLabel(text);
        label->setFont(captionFont());
        f.questions.append(label);
        layout->addWidget(label);
        layout->addWidget(link);
        return row;
    };
    auto column = [](std::initializer_list<QWidget*> rows) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        for (QWidget* row : rows)
            layout->addWidget(row, 0, Qt::AlignHCenter);
        return box;
    };

    auto* createOne = makeLink(QStringLiteral("Create one"), true);
    createOne->setObjectName("createOne");
    auto* forgot = makeLink(QStringLiteral("Forgot password?"), false);
    forgot->setObjectName("forgotPassword");
    auto* signIn = makeLink(QStringLiteral("Sign in"), true);
    signIn->setObjectName("signIn");
    auto* back = makeLink(QStringLiteral("Back to sign in"), false);
    back->setObjectName("backToSignIn");
    // Switching goes through the model alone. Its changed() signal makes render() swap the field
    // group, titles and footer together.
    connect(createOne, &QPushButton::clicked, this,
            [this] { m_model->switchMode(AuthMode::registration()); });
    connect(forgot, &QPushButton::clicked, this, [this] { m_model->switchMode(AuthMode::forgotPassword()); });
    connect(signIn, &QPushButton::clicked, this, [this] { m_model->switchMode(AuthMode::login()); });
    connect(back, &QPushButton::clicked, this, [this] { m_model->switchMode(AuthMode::login()); });

    f.loginFooter = column({question(QStringLiteral("Don't have an account?"), createOne), forgot});
    f.registerFooter = column({question(QStringLiteral("Already have an account?"), signIn)});
    f.backFooter = column({back});

    auto* footer = new QWidget;
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 8, 0, 0);
    // As with the field groups, the three footers share one place and render() picks the one that
    // fits the mode.
    for (QWidget* part : {f.loginFooter, f.registerFooter, f.backFooter})
        layout->addWidget(part, 0, Qt::AlignHCenter);
    return footer;
}

// Serves both the button and Return. Repeated calls do no harm, since the model ignores a submit
// while one is running; the dropped task still runs to its end.
void AuthView::submit() {
    m_model->submit();
}

// Brings the whole screen in line with the model and keeps no state of its own, so it can run
// after any change, in any order. A new piece of model state has to be read here to become
// visible.
void AuthView::render() {
    Fields& f = *m_fields;
    const AuthMode& mode = m_model->mode();
    const bool login = mode.kind == AuthMode::Kind::login;
    f.subtitle->setText(m_model->subtitle());
    f.loginGroup->setVisible(login);
    f.registerGroup->setVisible(mode.kind == AuthMode::Kind::registration);
    f.verifyGroup->setVisible(mode.kind == AuthMode::Kind::verifyEmail);
    f.forgotGroup->setVisible(mode.kind == AuthMode::Kind::forgotPassword);
    // The identifier is empty outside verifyEmail, but the label is then hidden along with its
    // group.
    f.codeSentTo->setText(QStringLiteral("Code sent to ") + mode.identifier);

    // One value may show in two fields; only fields that differ are rewritten, keeping the cursor.
    const auto sync = [](QLineEdit* edit, const QString& text) {
        // setText() would move the cursor to the end. When the user types in the middle of the
        // registration e-mail, that field already matches the model and is left alone, while the
        // hidden reset field takes the new text.
        if (edit->text() != text)
            edit->setText(text);
    };
    sync(f.identifier, m_model->identifier());
    sync(f.loginPassword, m_model->password());
    sync(f.registerPassword, m_model->password());
    sync(f.username, m_model->username());
    sync(f.registerEmail, m_model->email());
    sync(f.resetEmail, m_model->email());
    sync(f.code, m_model->verificationCode());

    // What the sign-in waits for stands over anything said before it.
    const std::optional<QString> info = m_model->waiting() ? m_model->waiting() : m_model->info();
    // The label is hidden, not just emptied, so that it leaves no gap in the form.
    f.info->setVisible(info.has_value());
    f.info->setText(info.value_or(QString()));
    f.error->setVisible(m_model->error().has_value());
    f.error->setText(m_model->error().value_or(QString()));

    const bool submitting = m_model->isSubmitting();
    // The title gives way to the spinner during a request. The accessible name keeps the words, so
    // a screen reader can still tell what the button does.
    f.primary->setText(submitting ? QString() : m_model->primaryButtonTitle());
    f.primary->setAccessibleName(m_model->primaryButtonTitle());
    // This holds for the button only; Return reaches submit() directly and is not held back by
    // canSubmit().
    f.primary->setEnabled(!submitting && m_model->canSubmit());
    f.spinner->setVisible(submitting);

    // The browser sign-in is offered in login mode alone.
    f.webSignIn->setVisible(login);
    // Locked during any request, a password login included, because the model would ignore the
    // click anyway.
    f.apple->setEnabled(!submitting);
    f.google->setEnabled(!submitting);
    // Follows the browser flag and not `submitting`: a password login has nothing to cancel.
    f.cancelWeb->setVisible(m_model->isWebSignInRunning());

    f.loginFooter->setVisible(login);
    f.registerFooter->setVisible(mode.kind == AuthMode::Kind::registration);
    // The two modes reached from another form share the footer with the single way back.
    f.backFooter->setVisible(mode.kind == AuthMode::Kind::verifyEmail ||
                             mode.kind == AuthMode::Kind::forgotPassword);
}

void AuthView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Covers a switch between light and dark while the screen is open. The style sheets hold fixed
    // colour values and would otherwise keep the old ones.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// Works out all colours from the view's palette and writes them into style sheets. Only child
// widgets are styled, so the palette read here is not altered by the result.
void AuthView::applyColours() {
    Fields& f = *m_fields;
    const QPalette& pal = palette();
    const QColor secondary = theme::SystemColors::secondaryLabel(pal);
    const QString secondaryText = QStringLiteral("color: %1;").arg(colourName(secondary));
    f.subtitle->setStyleSheet(secondaryText);
    f.codeSentTo->setStyleSheet(secondaryText);
    f.orLabel->setStyleSheet(secondaryText);
    for (QLabel* question : f.questions)
        question->setStyleSheet(secondaryText);
    QColor lineColour = secondary;
    // Scales the alpha the colour already has instead of replacing it: a secondary colour at 0.5
    // gives lines at 0.15.
    lineColour.setAlphaF(0.3 * secondary.alphaF());
    for (QFrame* line : f.separatorLines)
        line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colourName(lineColour)));

    f.info->setStyleSheet(
        QStringLiteral("color: %1;").arg(colourName(theme::MacDesignTokens::greenText().resolve(pal))));
    f.error->setStyleSheet(
        QStringLiteral("color: %1;").arg(colourName(theme::SystemColors::redText(theme::appearanceOf(pal)))));

    // The first placeholder is the normal colour and the second the pressed one, which darker(130)
    // gets by dividing the brightness by 1.3.
    const QString linkStyle =
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                       "padding: 0; } QPushButton:pressed { color: %2; }");
    const QColor accent = theme::AppColors::accent().resolve(pal);
    for (QPushButton* link : f.accentLinks)
        link->setStyleSheet(linkStyle.arg(colourName(accent), colourName(accent.darker(130))));
    for (QPushButton* link : f.quietLinks)
        link->setStyleSheet(linkStyle.arg(colourName(secondary), colourName(secondary.darker(130))));

    // Styles one provider button. The disabled text is the same colour at alpha 120 of 255, a
    // little under half strength, so it fades with either fill.
    const auto styleProvider = [](QPushButton* button, const QColor& fill, const QColor& text) {
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                             "border-radius: 6px; padding: 0 12px; } "
                                             "QPushButton:disabled { color: %3; }")
                                  .arg(colourName(fill), colourName(text),
                                       colourName(QColor(text.red(), text.green(), text.blue(), 120))));
        // The icon is tinted to the text colour at the screen's pixel ratio, so it has to be
        // redrawn whenever that colour changes. Without a symbol the button keeps its title alone.
        const QIcon icon = theme::SymbolImage::icon(button->property("symbol").toString());
        if (!icon.isNull())
            button->setIcon(QIcon(theme::SymbolImage::tinted(icon, 16, text, button->devicePixelRatioF())));
    };
    // Black and white are fixed here whatever the palette, while the other button takes its fill
    // and text from it.
    styleProvider(f.apple, Qt::black, Qt::white);
    styleProvider(f.google, theme::AppColors::subtleFill(pal), theme::SystemColors::label(pal));
}

} // namespace cadrel::app
