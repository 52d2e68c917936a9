/*
 * Builds the editing half of the Playground and keeps it in step with the model. User edits go
 * from the widgets into the model, while refresh() carries the model's and controller's state back
 * to the widgets under m_updating, so that writing a widget is not taken for an edit. The body is
 * a stack of two pages, chosen by whether a key is known. Runs, the key and the model list belong
 * to the controller, which also hears from here when the pane is shown or hidden. The colours sit
 * in one style sheet that restyle() rebuilds from the application's palette.
 */
#include "app/playground/PlaygroundEditorPane.h"

#include "app/common/LinkOpener.h"
#include "app/common/ViewShortcut.h"

#include "app/model-picker/ModelPickerField.h"
#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundIcons.h"
#include "app/playground/PlaygroundModel.h"
#include "app/playground/PlaygroundNumbers.h"
#include "app/playground/PlaygroundWidgets.h"
#include "app/settings/OpenRouterKeyField.h"
#include "core/openrouter/OpenRouterAddress.h"
#include "core/openrouter/OpenRouterClient.h"
#include "theme/DialogReturnKey.h"
#include "theme/KeyHintChip.h"
#include "theme/LongTextEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/PlainToolTip.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace cadrel::app {
namespace {

namespace Tokens = theme::MacDesignTokens;
using PlaygroundWidgets::caption;
using PlaygroundWidgets::css;
using PlaygroundWidgets::divider;
using PlaygroundWidgets::plainLabel;
using PlaygroundWidgets::withAlpha;
using theme::TextStyles::systemFont;

// QSlider counts in whole numbers, so the temperature slider holds steps of this size: step 14
// stands for 0.70.
const double temperatureStep = 0.05;
// Position 0 of the max tokens slider means this many tokens, and each further step adds
// tokensStep: step 6 is 256 + 6 * 128 = 1024. Code that turns steps into tokens and code that
// turns them back must both use this pair.
const int tokensLower = 256;
const int tokensStep = 128;

} // namespace

// The builders run first because refresh() and restyle() reach into widgets they create, such as
// m_reset, m_keyIcon and the sliders. The signals are connected after that, and the closing
// refresh() fills in what the builders leave blank.
PlaygroundEditorPane::PlaygroundEditorPane(PlaygroundController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_model(controller.model()) {
    // The style sheet in restyle() selects by object name, so renaming this or another named
    // widget drops its styling without any error.
    setObjectName(QStringLiteral("PlaygroundEditorPane"));
    setMinimumWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(divider(this));
    m_body = new QStackedWidget(this);
    // Page 0 of the stack, with the form page added below as page 1. refresh() switches by these
    // indexes, so the order of the two addWidget calls matters.
    m_body->addWidget(buildKeyCard());
    auto* formPage = new QWidget(m_body);
    auto* formColumn = new QVBoxLayout(formPage);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(0);
    formColumn->addWidget(buildForm(), 1);
    formColumn->addWidget(divider(formPage));
    formColumn->addWidget(buildRunBar());
    m_body->addWidget(formPage);
    column->addWidget(m_body, 1);

    // Ctrl+Return runs (or stops) while the pane shows, wherever the focus is in its window: the
    // window's menus bind the same keys to the library's selected prompt.
    auto* runKeys = new ViewShortcut(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}, this);
    connect(runKeys, &ViewShortcut::activated, this, &PlaygroundEditorPane::runOrStop);
    connect(&m_model, &PlaygroundModel::changed, this, &PlaygroundEditorPane::refresh);
    connect(&m_controller, &PlaygroundController::apiKeyChanged, this, &PlaygroundEditorPane::refresh);
    connect(&m_controller, &PlaygroundController::testingKeyChanged, this, &PlaygroundEditorPane::refresh);
    connect(&m_controller, &PlaygroundController::keyTested, this, &PlaygroundEditorPane::showKeyTestResult);
    // The pane's style sheet pins its palette: it follows the application's.
    theme::ThemeBinding::bindApplication(this, [this] { restyle(); });
    refresh();
}

// Upper end of the max tokens slider. An unknown limit counts as 8192, a small one such as 500 is
// raised to 1024, and a huge one is cut to 1 << 24, so the cast to int cannot overflow. As the
// result is at least 1024, the slider keeps a range of six steps or more above tokensLower.
int PlaygroundEditorPane::maxTokensUpperBound(std::optional<qint64> limit) {
    const qint64 known = limit.value_or(8192);
    return int(std::clamp<qint64>(std::max<qint64>(known, 1024), 1024, 1 << 24));
}

// Lays out the row from left to right. What depends on state (the dot, the caption, the busy bar
// and the key menu) is created here but shown or hidden by refresh().
QWidget* PlaygroundEditorPane::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    auto* bolt = new QLabel(header);
    bolt->setPixmap(PlaygroundIcons::tinted(QStringLiteral("bolt.fill"), 12, Tokens::yellow()));
    row->addWidget(bolt);
    QLabel* title = plainLabel(QStringLiteral("Playground"), systemFont(13, QFont::DemiBold), header);
    // Holds the title at its full width, so that in a narrow pane the caption beside it gives way
    // instead.
    title->setMinimumWidth(title->sizeHint().width());
    row->addWidget(title);
    m_dot = plainLabel(QStringLiteral("·"), systemFont(11), header);
    m_dot->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_dot);
    // The caption shortens itself with "…" in a narrow pane; the spacer takes the room while it is
    // hidden.
    m_fromCaption = new theme::ElidedLabel(QString(), header);
    m_fromCaption->setFont(systemFont(11));
    m_fromCaption->setObjectName(QStringLiteral("fromCaption"));
    m_fromCaption->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_fromCaption, 1);
    row->addStretch(0);

    m_testingIndicator = new QProgressBar(header);
    // An empty range turns a QProgressBar into a busy indicator, since a key test has no
    // measurable progress.
    m_testingIndicator->setRange(0, 0);
    m_testingIndicator->setTextVisible(false);
    m_testingIndicator->setFixedSize(40, 6);
    row->addWidget(m_testingIndicator);

    m_keyMenu = new QToolButton(header);
    m_keyMenu->setObjectName(QStringLiteral("apiKeyMenu"));
    m_keyMenu->setText(QStringLiteral("API Key"));
    m_keyMenu->setAutoRaise(true);
    // A click opens the menu at once; the button has no action of its own.
    m_keyMenu->setPopupMode(QToolButton::InstantPopup);
    m_keyMenu->setFont(systemFont(11));
    auto* menu = new QMenu(m_keyMenu);
    // The returned task is not awaited: the outcome comes back through the controller's keyTested
    // and testingKeyChanged signals. The action is kept in a member so that refresh() can disable
    // it while a test is going.
    m_testKeyAction = menu->addAction(QStringLiteral("Test key"), this, [this] { m_controller.testKey(); });
    menu->addAction(QStringLiteral("Replace key…"), this, &PlaygroundEditorPane::openKeyEditor);
    menu->addAction(QStringLiteral("Remove"), this, [this] { m_controller.removeKey(); });
    m_keyMenu->setMenu(menu);
    row->addWidget(m_keyMenu);

    // Has no icon yet: restyle() sets it, because its colour has to follow the palette.
    m_reset = new QToolButton(header);
    m_reset->setObjectName(QStringLiteral("resetPlayground"));
    m_reset->setAutoRaise(true);
    m_reset->setIconSize(QSize(11, 11));
    m_reset->setToolTip(QStringLiteral("Reset playground"));
    connect(m_reset, &QToolButton::clicked, this, [this] { m_model.reset(); });
    row->addWidget(m_reset);
    return header;
}

// The page shown while no key is known. Stretches above and below its contents keep them centred
// in the pane's height, and the picture for m_keyIcon comes from restyle().
QWidget* PlaygroundEditorPane::buildKeyCard() {
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("keySetupCard"));
    auto* column = new QVBoxLayout(card);
    // Narrower at the sides than above and below: the pane is about 330 px wide in a 1024 px
    // window, and the two buttons side by side need about 270 of it.
    column->setContentsMargins(20, 40, 20, 40);
    column->setSpacing(10);
    column->addStretch(1);
    m_keyIcon = new QLabel(card);
    m_keyIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_keyIcon);
    QLabel* title = plainLabel(QStringLiteral("Set up your API key"), systemFont(14, QFont::DemiBold), card);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* text =
        plainLabel(QStringLiteral("The Playground uses your OpenRouter API key to call AI models directly. "
                                  "Your key stays in your keyring and is never sent to Cadrel servers."),
                   systemFont(12), card);
    // A wrapped label given an alignment in its layout is sized for one line and cut off: it takes
    // the card's width instead, its lines centred.
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* configure = new QPushButton(QStringLiteral("Configure API Key"), card);
    configure->setObjectName(QStringLiteral("configureKey"));
    configure->setCursor(Qt::PointingHandCursor);
    configure->setFixedHeight(32);
    configure->setFont(systemFont(13, QFont::DemiBold));
    connect(configure, &QPushButton::clicked, this, &PlaygroundEditorPane::openKeyEditor);
    buttons->addWidget(configure);
    auto* link = new QPushButton(QStringLiteral("Get a key"), card);
    link->setObjectName(QStringLiteral("getKey"));
    link->setCursor(Qt::PointingHandCursor);
    link->setFixedHeight(32);
    link->setFont(systemFont(12, QFont::Medium));
    link->setIcon(PlaygroundIcons::icon(QStringLiteral("arrow.up.right.square")));
    link->setIconSize(QSize(10, 10));
    // Puts the icon after the text instead of before it.
    link->setLayoutDirection(Qt::RightToLeft);
    connect(link, &QPushButton::clicked, this,
            [this] { LinkOpener::openOrTell(core::OpenRouterAddress::keysPage(), this); });
    buttons->addWidget(link);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return card;
}

// Builds the scrolling form. The local helpers capture by reference and are called only before
// this function returns; the lambdas handed to connect() outlive it and therefore capture nothing
// but this.
QWidget* PlaygroundEditorPane::buildForm() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("form"));
    // The content takes the width of the viewport, so the fields narrow with the pane.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("formContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);

    const auto section = [&](const QString& title, QWidget* control) {
        auto* block = new QVBoxLayout();
        block->setSpacing(4);
        block->addWidget(caption(title, content));
        block->addWidget(control);
        column->addLayout(block);
    };
    const auto editor = [&](const QString& name, int minimumHeight) {
        // A long prompt stays quick to show and edit, and what is sent is the text as typed: a plain
        // QPlainTextEdit would hand back no-break spaces as spaces and U+2028 as line feeds.
        auto* edit = new theme::LongTextEdit(content);
        edit->setObjectName(name);
        edit->setFont(systemFont(13, QFont::Normal, true));
        edit->setMinimumHeight(minimumHeight);
        // Tab moves on to the next control instead of typing a tab character into the message.
        edit->setTabChangesFocus(true);
        return edit;
    };
    m_systemEditor = editor(QStringLiteral("systemMessage"), 70);
    m_userEditor = editor(QStringLiteral("userMessage"), 110);
    // textChanged also fires when refresh() puts the model's text into the editor. The flag keeps
    // that write from going back into the model as if the user had typed it.
    connect(m_systemEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_updating)
            m_model.setSystemMessage(m_systemEditor->text());
    });
    connect(m_userEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_updating)
            m_model.setUserMessage(m_userEditor->text());
    });
    section(QStringLiteral("SYSTEM MESSAGE"), m_systemEditor);
    section(QStringLiteral("USER MESSAGE"), m_userEditor);

    // The callback lets the picker ask for a forced reload of the model list, unlike showEvent(),
    // which loads without forcing.
    m_picker = new ModelPickerField([this] { m_controller.loadModels(true); }, content);
    connect(m_picker, &ModelPickerField::selectionChosen, this,
            [this](const QString& slug) { m_model.setModel(slug); });
    section(QStringLiteral("MODEL"), m_picker);

    auto* parameters = new QVBoxLayout();
    parameters->setSpacing(10);
    // Hands the value label and the slider back through its reference parameters and returns the
    // block around them, so that refreshParameters() can hide caption, value and slider in one
    // call.
    const auto sliderBlock = [&](const QString& title, QLabel*& value, QSlider*& slider) {
        auto* block = new QWidget(content);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(4);
        auto* line = new QHBoxLayout();
        line->addWidget(caption(title, block));
        line->addStretch(1);
        value = plainLabel(QString(), systemFont(11, QFont::Normal, true), block);
        value->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(value);
        blockColumn->addLayout(line);
        slider = new QSlider(Qt::Horizontal, block);
        blockColumn->addWidget(slider);
        parameters->addWidget(block);
        return block;
    };
    m_temperatureBlock = sliderBlock(QStringLiteral("TEMPERATURE"), m_temperatureValue, m_temperatureSlider);
    m_temperatureSlider->setObjectName(QStringLiteral("temperature"));
    // The conversion to int cuts off the fraction, so 0.5 is added to round to the nearest step:
    // 2.0 / 0.05 + 0.5 is about 40.5 and gives 40, even if the division lands slightly below 40.
    // Steps 0 to 40 thus cover 0.00 to 2.00.
    m_temperatureSlider->setRange(0, int(2.0 / temperatureStep + 0.5));
    connect(m_temperatureSlider, &QSlider::valueChanged, this, [this](int step) {
        if (!m_updating)
            m_model.setTemperature(step * temperatureStep);
    });
    m_maxTokensBlock = sliderBlock(QStringLiteral("MAX TOKENS"), m_maxTokensValue, m_maxTokensSlider);
    m_maxTokensSlider->setObjectName(QStringLiteral("maxTokens"));
    // No range is set while building, because the upper end depends on the chosen model;
    // refreshParameters() sets it before it sets the value.
    connect(m_maxTokensSlider, &QSlider::valueChanged, this, [this](int step) {
        if (!m_updating)
            m_model.setMaxTokens(double(tokensLower + step * tokensStep));
    });
    m_noParameters =
        plainLabel(QStringLiteral("This model has no tunable parameters."), systemFont(11), content);
    m_noParameters->setContentsMargins(0, 4, 0, 4);
    m_noParameters->setForegroundRole(QPalette::PlaceholderText);
    parameters->addWidget(m_noParameters);

    m_imageNote = new QWidget(content);
    m_imageNote->setObjectName(QStringLiteral("imageNote"));
    // Lets this bare QWidget paint the background and border that the style sheet gives
    // #imageNote.
    m_imageNote->setAttribute(Qt::WA_StyledBackground);
    auto* noteRow = new QHBoxLayout(m_imageNote);
    noteRow->setContentsMargins(8, 8, 8, 8);
    noteRow->setSpacing(6);
    auto* photo = new QLabel(m_imageNote);
    photo->setPixmap(PlaygroundIcons::tinted(QStringLiteral("photo"), 11, Tokens::pink()));
    noteRow->addWidget(photo, 0, Qt::AlignTop);
    QLabel* noteText =
        plainLabel(QStringLiteral("Image generation — only the prompt is sent. Sampling parameters "
                                  "(temperature, max tokens, etc.) don't apply to image diffusion "
                                  "and are ignored by the provider."),
                   systemFont(11), m_imageNote);
    noteText->setWordWrap(true);
    noteText->setForegroundRole(QPalette::PlaceholderText);
    noteRow->addWidget(noteText, 1);
    parameters->addWidget(m_imageNote);
    column->addLayout(parameters);
    // Takes up the spare height, so the sections stay together at the top of a tall pane.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// The run button carries its own row of icon, text and key chip in place of a QPushButton text.
// refresh() therefore sets the label and icon, and gives the button an accessible name.
QWidget* PlaygroundEditorPane::buildRunBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("runBar"));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(14, 14, 14, 14);
    m_runButton = new QPushButton(bar);
    m_runButton->setObjectName(QStringLiteral("runButton"));
    m_runButton->setCursor(Qt::PointingHandCursor);
    m_runButton->setMinimumHeight(36);
    auto* content = new QHBoxLayout(m_runButton);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    content->addStretch(1);
    m_runIcon = new QLabel(m_runButton);
    m_runText = plainLabel(QString(), systemFont(13, QFont::DemiBold), m_runButton);
    for (QLabel* label : {m_runIcon, m_runText}) {
        // Mouse events over the icon and the text pass through to the button beneath them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->addWidget(label);
    }
    // The key as a chip of its own height, centred on the row: it paints its own inset, which the
    // button's rules for its labels would clear.
    auto* badge = new theme::KeyHintChip(QStringLiteral("Ctrl+\u21B5"), m_runButton);
    badge->setObjectName(QStringLiteral("shortcutBadge"));
    content->addWidget(badge);
    content->addStretch(1);
    connect(m_runButton, &QPushButton::clicked, this, &PlaygroundEditorPane::runOrStop);
    layout->addWidget(m_runButton);
    return bar;
}

// Serves both the button and the shortcut. The shortcut does not go through the button, so the
// conditions that disable the button are checked again here. Without a key nothing happens.
void PlaygroundEditorPane::runOrStop() {
    if (m_controller.apiKey().isEmpty())
        return;
    // canRun() matters only for starting. A run that is going can be stopped even if the form has
    // since become unfit to run.
    if (!m_model.isRunning() && !m_model.canRun())
        return;
    // The same call starts or stops, depending on whether a run is going.
    m_controller.run();
}

// Opens the dialog without blocking: open() returns at once, and the rest happens in the button
// box's signals. While m_keyEditor is set, a further request is ignored, so two editors cannot be
// open side by side.
void PlaygroundEditorPane::openKeyEditor() {
    if (m_keyEditor)
        return;
    auto* dialog = new QDialog(this);
    m_keyEditor = dialog;
    theme::DialogReturnKey::guard(dialog);
    dialog->setObjectName(QStringLiteral("keyEditor"));
    dialog->setWindowTitle(QStringLiteral("OpenRouter API Key"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    QLabel* title = plainLabel(QStringLiteral("OpenRouter API Key"), systemFont(13, QFont::DemiBold), dialog);
    column->addWidget(title);
    // Without its scheme the address still begins with two slashes, as in //host/path; mid(2)
    // removes them to leave host/path for the message.
    const QString page = core::OpenRouterAddress::keysPage().toString(QUrl::RemoveScheme).mid(2);
    QLabel* message =
        plainLabel(QStringLiteral("Paste your key from %1. Keys start with %2 and are stored locally "
                                  "in your keyring — never sent to Cadrel servers.")
                       .arg(page, core::OpenRouterAddress::keyPrefix()),
                   systemFont(12), dialog);
    message->setWordWrap(true);
    column->addWidget(message);
    auto* field = new OpenRouterKeyField(dialog);
    column->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    // With neither button a default or auto-default one, pressing Return in the key field does not
    // press Save or Cancel through the dialog's default button handling.
    for (QPushButton* button :
         {save, buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    column->addWidget(buttons);
    // The field is read before close(), which leads to the deletion of the dialog and the field in
    // it. The dialog closes whether or not saveKey() stored anything, so a blank draft simply ends
    // the editing.
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, field] {
        m_controller.saveKey(field->text());
        dialog->close();
    });
    // Cancel closes the same way as Save, and WA_DeleteOnClose then frees the dialog.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    dialog->resize(420, dialog->sizeHint().height());
    dialog->open();
    // The button box makes its first accepting button the default when it is shown; Save has no key.
    save->setDefault(false);
}

// Shows the outcome in a box that does not block and deletes itself when closed. An empty detail
// leaves the box without a details section, and the button to the keys page is offered only after
// a failed check.
void PlaygroundEditorPane::showKeyTestResult(bool valid, const QString& message, const QString& detail) {
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("keyTestResult"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(valid ? QStringLiteral("Key is valid") : QStringLiteral("Key check failed"));
    box->setText(valid ? QStringLiteral("Key is valid") : QStringLiteral("Key check failed"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    box->setDetailedText(detail);
    // As the only button with the reject role, OK is also what Escape triggers, even when the
    // second button is present.
    box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    if (!valid) {
        QPushButton* open = box->addButton(QStringLiteral("Open OpenRouter keys"), QMessageBox::ActionRole);
        connect(open, &QPushButton::clicked, this,
                [this] { LinkOpener::openOrTell(core::OpenRouterAddress::keysPage(), this); });
    }
    box->open();
}

// Brings the widgets in line with the model and the controller. It is connected to their change
// signals and can run at any time, so it works from the current state alone and does not depend on
// what changed.
void PlaygroundEditorPane::refresh() {
    // A plain flag, not a counter: a refresh() nested in this one would clear it on its way out
    // and leave the remaining writes unguarded. Nothing called from here should therefore change
    // the model.
    m_updating = true;
    // Can be false at first although a key is stored. The key card then shows until apiKeyChanged
    // brings another refresh().
    const bool hasKey = m_controller.hasKnownApiKey();
    const bool fromPrompt = !m_model.loadedPromptTitle().isEmpty();
    m_dot->setVisible(fromPrompt);
    m_fromCaption->setVisible(fromPrompt);
    const QString from = QStringLiteral("from %1").arg(m_model.loadedPromptTitle());
    m_fromCaption->setText(from);
    m_fromCaption->setToolTip(theme::plainToolTip(from));
    m_keyMenu->setVisible(hasKey);
    m_testingIndicator->setVisible(hasKey && m_controller.isTestingKey());
    m_testKeyAction->setEnabled(!m_controller.isTestingKey());
    m_body->setCurrentIndex(hasKey ? 1 : 0);

    // The editor holds a CR LF as one line break; a loaded prompt's CR LF is no edit to undo.
    const auto show = [](theme::LongTextEdit* editor, const QString& text) {
        if (!editor->holds(text))
            editor->setText(text);
    };
    show(m_systemEditor, m_model.systemMessage());
    show(m_userEditor, m_model.userMessage());
    m_picker->setModels(m_model.availableModels());
    m_picker->setSelection(m_model.model());
    refreshParameters();

    const bool running = m_model.isRunning();
    // Stop stays available throughout a run, whatever canRun() says about the form in the
    // meantime.
    const bool canPress = running || m_model.canRun();
    m_runText->setText(running ? QStringLiteral("Stop") : QStringLiteral("Run"));
    // The pixmap has its colour baked in, so the style sheet cannot fade it. The 0.4 used when the
    // button is disabled matches the opacity restyle() gives the disabled label.
    m_runIcon->setPixmap(
        PlaygroundIcons::tinted(running ? QStringLiteral("stop.fill") : QStringLiteral("bolt.fill"), 12,
                                withAlpha(Qt::white, canPress ? 1.0 : 0.4)));
    m_runButton->setEnabled(canPress);
    m_runButton->setProperty("running", running);
    m_runButton->setAccessibleName(m_runText->text());
    // The run button's fill depends on whether a run is going, so the sheet is worked out again;
    // restyle() returns early when it comes out the same.
    restyle();
    m_updating = false;
}

// Shows the controls the chosen model supports and moves the sliders to the model's values. It
// must run with m_updating set, as in refresh(): setRange() and setValue() can emit valueChanged,
// which would otherwise write the value rounded to a step back into the model.
void PlaygroundEditorPane::refreshParameters() {
    const bool temperature = m_model.supports(QStringLiteral("temperature"));
    const bool maxTokens = m_model.supports(QStringLiteral("max_tokens"));
    const bool imageModel = core::OpenRouterClient::isImageModel(m_model.model());
    m_temperatureBlock->setVisible(temperature);
    m_maxTokensBlock->setVisible(maxTokens);
    // Shown only when there is nothing else to show here: an image model has its own note instead.
    m_noParameters->setVisible(!temperature && !maxTokens && !imageModel);
    m_imageNote->setVisible(imageModel);

    m_temperatureValue->setText(QString::asprintf("%.2f", m_model.temperature()));
    // Goes to the nearest step, so 0.72 / 0.05 = 14.4 puts the handle on step 14, which is 0.70.
    // The label above still reads 0.72, and the model keeps that value until the user moves the
    // slider.
    m_temperatureSlider->setValue(int(std::lround(m_model.temperature() / temperatureStep)));
    const int upper = maxTokensUpperBound(m_model.maxCompletionTokens());
    // Whole-number division keeps the top step from passing the limit. A limit of 8192 gives 62
    // steps, which end exactly there; 1100 gives 6 steps, which end at 1024. The range has to come
    // before setValue(), which confines the value to the range in force.
    m_maxTokensSlider->setRange(0, (upper - tokensLower) / tokensStep);
    m_maxTokensValue->setText(QString::number(PlaygroundNumbers::toInteger(m_model.maxTokens())));
    // Rounds towards the lower step: 1000 tokens give 744 / 128 = 5, the position for 896, while
    // the label shows 1000. Values below 256 sit at 0 and values above the range at the last step.
    // The clamp works on 64 bits, so the number is small enough before it becomes an int.
    m_maxTokensSlider->setValue(
        int(std::clamp<qint64>((PlaygroundNumbers::toInteger(m_model.maxTokens()) - tokensLower) / tokensStep,
                               0, m_maxTokensSlider->maximum())));
}

// Reporting the pane as visible lets the controller apply a prompt that was waiting to be loaded.
// Show events can come many times in the pane's life, so the model list is asked for without
// forcing a reload.
void PlaygroundEditorPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_controller.setPaneVisible(true);
    m_controller.loadModels(false);
}

// From here on the controller holds back load requests until the pane is shown again.
void PlaygroundEditorPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_controller.setPaneVisible(false);
}

// Setting the style sheet can itself bring a PaletteChange here. The comparison in restyle() ends
// that round, because the sheet is then already the current one.
void PlaygroundEditorPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// Works out the whole style sheet from the current palette and run state and applies it only if it
// differs from the one in place.
void PlaygroundEditorPane::restyle() {
    // The pane's own palette is frozen by its style sheet: it draws from the application's.
    const QPalette live = QApplication::palette();
    const theme::Appearance appearance = theme::appearanceOf(live);
    const QColor surface = Tokens::surface().resolve(appearance);
    const QColor line = Tokens::hairline().resolve(appearance);
    const QColor text = live.color(QPalette::Text);
    // The fill tells the two states of the button apart: red while it stops a run, blue while it
    // starts one. The disabled fill below is the same colour at 0.4 opacity.
    const QColor runFill =
        m_model.isRunning() ? theme::SystemColors::redFill(appearance) : Tokens::blueFill();
    // The first arg() call takes nine values for %1 to %9; the second fills the lowest numbers
    // left, %10 to %12. Values go by number, not by where they appear in the text, so %7 is the
    // seventh value although it is used before %3. A new colour needs the next free number and a
    // place at the end of the second call.
    const QString sheet =
        QStringLiteral(
            "#PlaygroundEditorPane, #formContent, #keySetupCard { background: %1; }"
            "#PlaygroundEditorPane QScrollArea { background: %1; }"
            "#hairline { background: %2; border: none; }"
            "#header, #runBar { background: %7; }"
            "#PlaygroundEditorPane QPlainTextEdit { background: %3; border: 1px solid %2; border-radius: 7px;"
            "  padding: 8px; }"
            "#configureKey { color: white; background: %4; border: none; border-radius: 8px; padding: 0 "
            "14px; }"
            "#getKey { color: %12; background: %5; border: none; border-radius: 8px; padding: 0 12px; }"
            "#imageNote { background: %6; border: 1px solid %8; border-radius: 7px; }"
            "#runButton { background: %9; border: none; border-radius: 10px; }"
            "#runButton:disabled { background: %10; }"
            "#runButton QLabel { color: white; background: transparent; }"
            // Faded with its fill: white text on a faded fill reads as a button that works in the dark.
            "#runButton QLabel:disabled { color: %11; }")
            .arg(surface.name(), css(line), css(withAlpha(text, 0.06)), Tokens::blueFill().name(),
                 css(Tokens::blueTint()), css(withAlpha(Tokens::pink(), 0.06)),
                 Tokens::surfaceRaised().resolve(appearance).name(), css(withAlpha(Tokens::pink(), 0.2)),
                 runFill.name())
            .arg(css(withAlpha(runFill, 0.4)), css(withAlpha(Qt::white, 0.4)),
                 Tokens::blueText().resolve(appearance).name());
    // Applying a sheet restyles the pane and its children, and refresh() comes through here on
    // each model change, so an unchanged sheet ends the work. The two icons below are redrawn only
    // along with a changed sheet.
    if (styleSheet() == sheet)
        return;
    setStyleSheet(sheet);
    m_reset->setIcon(PlaygroundIcons::secondary(QStringLiteral("arrow.counterclockwise"), this));
    m_keyIcon->setPixmap(
        PlaygroundIcons::tinted(QStringLiteral("cpu"), 36, live.color(QPalette::PlaceholderText)));
}

} // namespace cadrel::app
