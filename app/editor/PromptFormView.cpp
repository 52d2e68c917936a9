/*
 * Lets the user edit one prompt: the widgets write what is typed into a PromptFormModel, and
 * refresh() writes the model back into the widgets. build() creates the sections once; afterwards
 * the model's changed signal and many edit handlers lead to refresh(), which runs often and so
 * compares before it rewrites text. Saving, cancelling and AI requests go to the
 * PromptFormController, which answers with signals. Streamed output waits in m_pendingOutput and
 * goes into the editor at a pace set by a timer, with m_syncing marking the form's own insertions.
 * Closing passes through requestClose(), which asks about unsaved changes first.
 */
#include "app/editor/PromptFormView.h"
#include "app/common/PopupKeyGuard.h"
#include "app/common/PopupPlacement.h"
#include "app/common/ScrollIntoView.h"
#include "app/common/TypingPlace.h"

#include "app/model-picker/ModelPickerField.h"

#include "app/ai/SuggestImprovementsErrorBanner.h"
#include "app/ai/SuggestImprovementsPanel.h"
#include "app/editor/EditorStyle.h"
#include "app/editor/PromptFormController.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/SampleOutputSource.h"
#include "theme/DialogReturnKey.h"
#include "theme/FlowLayout.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongLineEdit.h"
#include "theme/PlainToolTip.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"
#include "theme/TwoPartRow.h"
#include "theme/WholeLineText.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

using EditorStyle::fieldCaption;
using EditorStyle::plainLabel;

// Installs the layout on the owner, so call it once per widget: Qt does not put a second layout on
// a widget that has one. The margins are zeroed because the style's defaults would add up as
// columns nest.
QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The object name is what the style sheet selects on, so it decides the look; callers set the text
// themselves, in many cases from refresh() because it changes with the state.
QToolButton* pillButton(const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::TextStyles::systemFont(11, QFont::Medium));
    return button;
}

// Several fields share the object name "field". It is a style selector here and not an identity,
// so finding a child by that name would not tell the title from the description.
QLineEdit* lineField(const QString& placeholder, int fontSize, QWidget* parent) {
    auto* field = new theme::LongLineEdit(parent);
    field->setObjectName(QStringLiteral("field"));
    field->setPlaceholderText(placeholder);
    field->setFont(theme::TextStyles::systemFont(fontSize));
    return field;
}

// Takes items from the front until none is left. takeAt() hands over the item, which is deleted
// here, but the widget goes through deleteLater(): a click on a chip can lead to this very call
// while the chip is still emitting its signal. Widgets inside a nested layout are not reached, so
// put widgets directly into a layout cleared this way.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// Labels take their colour from their object name.
void setRole(QLabel* label, const QString& role) {
    // refresh() comes here on each key press, and polishing is work, so a label that already has
    // the role is left alone.
    if (label->objectName() == role)
        return;
    label->setObjectName(role);
    // Qt matches name selectors of a style sheet when it polishes a widget, so a new object name
    // would not show without this pair.
    label->style()->unpolish(label);
    label->style()->polish(label);
}

void showText(QLabel* label, const std::optional<QString>& text) {
    // Only a missing value hides the label. An empty string counts as present and leaves an empty
    // label in the layout.
    label->setVisible(text.has_value());
    if (text)
        label->setText(*text);
}

// One line under a section: its error, else its note.
void showErrorOrNote(QLabel* label, const std::optional<QString>& error, const std::optional<QString>& note) {
    // The error wins when both are set: error "A" with note "B" shows "A" in the error role. With
    // neither, the label takes the note role and showText() hides it.
    setRole(label, error ? QStringLiteral("error") : QStringLiteral("note"));
    showText(label, error ? error : note);
}

// Replaces the editor's text only when it differs, so the cursor and undo stay put while typing,
// and a stored CR LF stays in the model until the user edits the text.
void setEditorText(theme::LongTextEdit* editor, const QString& text) {
    if (!editor->holds(text))
        editor->setText(text);
}

// While the user types, textEdited has already stored the same text in the model, so the
// comparison ends the call and the cursor stays where it is.
void setFieldText(QLineEdit* field, const QString& text) {
    if (field->text() != text)
        theme::WholeLineText::set(field, text);
}

// The room at the form's sides, and in a column narrower than kNarrowWidth; the bottom bar's.
constexpr int kInset = 24;
constexpr int kBarInset = 20;
constexpr int kNarrowInset = 16;
constexpr int kNarrowWidth = 400;

} // namespace

PromptFormView::PromptFormView(const NewPromptSeed& seed, EditorServices services, QWidget* parent)
    : PromptFormView(new PromptFormModel(seed), services, parent) {}

PromptFormView::PromptFormView(core::CachedPromptPtr editing, EditorServices services, QWidget* parent)
    : PromptFormView(new PromptFormModel(std::move(editing)), services, parent) {}

// The other two constructors end here with a model just allocated, and the view takes ownership of
// it. The order matters: the model and the controller must exist before build(), whose sections
// read the first and connect to the second, and refresh() comes last because it touches widgets
// from all the sections.
PromptFormView::PromptFormView(PromptFormModel* model, EditorServices services, QWidget* parent)
    : QWidget(parent), m_model(model) {
    m_model->setParent(this);
    m_controller = new PromptFormController(*m_model, services, this);
    build();
    connect(m_model, &PromptFormModel::changed, this, &PromptFormView::refresh);
    connect(m_controller, &PromptFormController::saved, this, &PromptFormView::saved);
    connect(m_controller, &PromptFormController::cancelled, this, &PromptFormView::cancelled);
    connect(m_controller, &PromptFormController::generateSetupRequested, this, &PromptFormView::openSetup);
    m_outputPacing = new QTimer(this);
    m_outputPacing->setSingleShot(true);
    connect(m_outputPacing, &QTimer::timeout, this, &PromptFormView::insertPendingOutput);
    connect(m_controller, &PromptFormController::outputAppended, this, &PromptFormView::appendStreamed);
    // Whether the generate button shows depends on canGenerate(), so a changed key has to lead to
    // a refresh() even though no field of the model was edited.
    connect(&services.sampleOutput, &SampleOutputSource::keyChanged, this, &PromptFormView::refresh);
    // Must follow build(): restyle() uses m_styled and m_setup, which do not exist before it.
    theme::ThemeBinding::bind(this, [this] { restyle(); });
    refresh();
}

void PromptFormView::build() {
    setMinimumHeight(360);
    // The style sheet sits on an inner widget: a widget with a sheet of its own stops following
    // its parent's palette, and the form must see appearance switches.
    m_styled = new QWidget(this);
    column(this, 0)->addWidget(m_styled);
    auto* outer = column(m_styled, 0);
    auto* scroll = new QScrollArea(m_styled);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form fits its width: it never scrolls sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* centring = new QHBoxLayout(content);
    m_centring = centring;
    centring->setContentsMargins(kInset, 18, kInset, 24);
    auto* page = new QWidget(content);
    // The page takes all the width up to this limit, and the stretches on both sides share what is
    // left. In a content widget 1000 wide, 1000 - 2 * 24 = 952 is available, so the page gets 680
    // and each side 136.
    page->setMaximumWidth(680);
    centring->addStretch(0);
    centring->addWidget(page, 1, Qt::AlignTop);
    centring->addStretch(0);
    auto* sections = column(page, 20);
    sections->addWidget(buildHeader());
    sections->addWidget(buildTitleSection());
    sections->addWidget(buildPromptSection());
    sections->addWidget(buildOutputTypeSection());
    sections->addWidget(buildOutputSection());
    sections->addWidget(buildTagsSection());
    sections->addWidget(buildAdvancedSection());
    sections->addWidget(buildVersionSection());
    m_saveError = plainLabel(QStringLiteral("error"), page);
    sections->addWidget(m_saveError);
    sections->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    // The bar is outside the scroll area, so Save and Cancel stay in sight however far the form is
    // scrolled.
    outer->addWidget(buildBottomBar());
    buildSetup();

    PopupKeyGuard::install();
    m_typingPlace = new TypingPlace(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The key acts only while the form or one of its children has the focus, so other parts of the
    // same window keep their own Escape. The same holds for the save key below.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &PromptFormView::requestClose);
    auto* saveKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] {
        // The shortcut does not go through the Save button, so it repeats the two conditions under
        // which refresh() enables that button.
        if (m_model->canSave() && !m_model->saving)
            m_controller->submit();
    });
}

bool PromptFormView::holdsUnsavedChanges() const {
    // A save under way keeps what it was given, and a new prompt handed to the outbox is the
    // outbox's to finish.
    return !m_discarding && !m_model->saving && !m_model->handedOver && m_model->hasUnsavedChanges();
}

// Unlike holdsUnsavedChanges(), this still answers true during a save, because the text is not
// kept until the save succeeds. With edits in the form and saving set, the other method returns
// false and this one true.
bool PromptFormView::holdsTextNoSaveKept() const {
    return !m_discarding && !m_model->handedOver && m_model->hasUnsavedChanges();
}

// The question does not block, so this returns before the user has answered. The cancel is queued
// to the controller, which also drops the call if the controller is deleted before it runs.
void PromptFormView::requestClose() {
    const bool asked = askToDiscard([this](bool discard) {
        // Whoever shows the form may delete it (and the question with it) as it closes: not while
        // the question is still answering.
        if (discard)
            QMetaObject::invokeMethod(m_controller, &PromptFormController::cancel, Qt::QueuedConnection);
    });
    // Nothing to ask means the callback is never called, so the close has to go ahead from here.
    if (!asked)
        m_controller->cancel();
}

// Returns false, without calling answered, when nothing would be lost; the caller then carries on
// itself. Returns true when the question is open, and answered is called later with the choice. A
// second call while it is open brings the same box forward and adds its callback to those waiting.
bool PromptFormView::askToDiscard(std::function<void(bool discard)> answered) {
    if (!holdsUnsavedChanges())
        return false;
    if (!m_discardQuestion) {
        const bool editing = m_model->isEditing();
        const QString title =
            editing ? QStringLiteral("Discard your changes?") : QStringLiteral("Discard this new prompt?");
        // Window-modal and not blocking: Escape or "Keep Editing" closes only the question. Return
        // presses neither button: not a discard the user did not choose by name.
        auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
        box->setObjectName(QStringLiteral("discardQuestion"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        theme::DialogReturnKey::guard(box);
        box->setInformativeText(editing ? QStringLiteral("Your changes to this prompt have not been saved.")
                                        : QStringLiteral("This prompt has not been saved."));
        m_discardButton = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
        QPushButton* keep = box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
        // Names the button that counts as pressed when the box is closed by Escape or from its
        // title bar, so both ways out mean "Keep Editing".
        box->setEscapeButton(keep);
        // Connected before the callbacks at the end of this method, and Qt runs slots in the order
        // they were connected. So m_discarding is already set when a callback runs, and a callback
        // that asks holdsUnsavedChanges() gets false and does not raise the question again.
        connect(box, &QMessageBox::finished, this, [this, box] {
            if (box->clickedButton() && box->clickedButton() == m_discardButton)
                m_discarding = true;
            else
                m_typingPlace->giveBack();
            // Answered: the next close asks anew, even before the box is deleted.
            m_discardQuestion = nullptr;
        });
        m_discardQuestion = box;
        box->open();
    } else {
        m_discardQuestion->activateWindow();
    }
    // Everyone waiting on the open question hears the one answer.
    QMessageBox* box = m_discardQuestion;
    // Connecting after open() misses no answer, because open() returns at once and the answer
    // comes from the event loop. The box and its Discard button are captured by value: by the time
    // this runs, the slot above has cleared m_discardQuestion, and a later question would replace
    // m_discardButton.
    connect(box, &QMessageBox::finished, this,
            [box, answered = std::move(answered), discard = m_discardButton] {
                // Anything but a click on Discard is passed on as false, including a box that
                // finished with no button clicked.
                answered(discard && box->clickedButton() == discard);
            });
    return true;
}

QWidget* PromptFormView::buildHeader() {
    // The view is only a passing parent. Adding the row to the page's layout moves it under the
    // page, and so under m_styled, where the style sheet reaches it; the other sections work the
    // same way.
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The heading is read from the model once; refresh() does not update it.
    m_heading = new QLabel(m_model->heading(), row);
    // A QLabel guesses the format of its text by default, so a heading with tags in it would be
    // drawn as rich text instead of as written.
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(theme::TextStyles::systemFont(15, QFont::DemiBold));
    layout->addWidget(m_heading);
    layout->addStretch(1);
    auto* close = new QToolButton(row);
    close->setObjectName(QStringLiteral("close"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    // The button's text is only a cross sign, which tells a screen reader nothing useful.
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &PromptFormView::requestClose);
    layout->addWidget(close);
    return row;
}

QWidget* PromptFormView::buildTitleSection() {
    auto* section = new QWidget(this);
    auto* layout = column(section, 6);
    layout->addWidget(fieldCaption(QStringLiteral("Title"), true, section));
    m_title = lineField(QStringLiteral("e.g. Research Paper Summarizer"), 13, section);
    theme::WholeLineText::set(m_title, m_model->title);
    // textEdited fires for the user's edits and not for text set by the program, so setFieldText()
    // in refresh() does not come back here.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model->title = text;
        refresh();
    });
    connect(m_title, &QLineEdit::returnPressed, m_controller, &PromptFormController::submit);
    layout->addWidget(m_title);
    m_titleError = plainLabel(QStringLiteral("error"), section);
    m_titleError->setText(QStringLiteral("Title is required."));
    layout->addWidget(m_titleError);
    return section;
}

QWidget* PromptFormView::buildPromptSection() {
    auto* section = new QWidget(this);
    auto* layout = column(section, 6);
    layout->addWidget(fieldCaption(QStringLiteral("Prompt"), true, section));
    m_body = new theme::LongTextEdit(section);
    m_body->setObjectName(QStringLiteral("field"));
    m_body->setFont(theme::TextStyles::systemFont(13, QFont::Normal, true));
    m_body->setMinimumHeight(160);
    // Tab would otherwise insert a tab character, and the keyboard could not move on from the
    // editor to the next field.
    m_body->setTabChangesFocus(true);
    m_body->setPlaceholderText(
        QStringLiteral("Write your prompt here.\n"
                       "Use {{variable}} or {{variable: option1 / option2}} for dynamic parts."));
    // Set before textChanged is connected. The handler calls refresh(), which touches widgets of
    // sections that are not built yet.
    m_body->setText(m_model->promptBody);
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        m_model->promptBody = m_body->text();
        refresh();
    });
    layout->addWidget(m_body);

    // One label serves two purposes: it counts the variables, or takes the error role to say that
    // the prompt is missing. refreshPromptSection() switches between them.
    m_bodyStatus = plainLabel(QStringLiteral("count"), section);
    m_bodyStatus->setFont(theme::TextStyles::systemFont(11));
    auto* pills = new QWidget(section);
    auto* pillRow = new QHBoxLayout(pills);
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->setSpacing(8);
    m_fill = pillButton(QStringLiteral("pill"), pills);
    m_fill->setToolTip(
        QStringLiteral("Let AI fill title, description, tags, and output type from the prompt text"));
    // A running action keeps its button at full strength (the busy label stays readable) but
    // ignores presses.
    connect(m_fill, &QToolButton::clicked, this, [this] {
        if (!m_model->metaFilling)
            m_controller->fillMetadata();
    });
    pillRow->addWidget(m_fill);
    m_suggest = pillButton(QStringLiteral("pill"), pills);
    m_suggest->setToolTip(QStringLiteral("Get AI suggestions to improve this prompt"));
    connect(m_suggest, &QToolButton::clicked, this, [this] {
        if (!m_model->suggesting)
            m_controller->suggestImprovements();
    });
    pillRow->addWidget(m_suggest);
    // In a narrow column the AI buttons go under the count.
    layout->addWidget(new theme::TwoPartRow(m_bodyStatus, pills, 8, section));

    m_metaMessage = plainLabel(QStringLiteral("note"), section);
    layout->addWidget(m_metaMessage);
    m_suggestError = new SuggestImprovementsErrorBanner(QString(), section);
    m_suggestError->hide();
    layout->addWidget(m_suggestError);
    m_outdatedHint = plainLabel(QStringLiteral("hint"), section);
    m_outdatedHint->setText(QStringLiteral("Prompt changed \u2014 click Re-suggest for fresh results."));
    layout->addWidget(m_outdatedHint);
    // An empty slot that refreshSuggestions() fills and clears, so the panel keeps its place in
    // the section however often it is rebuilt.
    m_suggestionsBox = new QVBoxLayout();
    m_suggestionsBox->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_suggestionsBox);
    return section;
}

QWidget* PromptFormView::buildOutputTypeSection() {
    auto* section = new QWidget(this);
    auto* layout = column(section, 6);
    layout->addWidget(fieldCaption(QStringLiteral("Sample Output Type"), false, section));
    auto* chips = new QWidget(section);
    auto* flow = new theme::FlowLayout(chips, 6);
    for (const core::OutputType type : core::OutputTypes::allCases()) {
        auto* chip = new QToolButton(chips);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setText(core::OutputTypes::emoji(type) + QStringLiteral("  ") + core::OutputTypes::label(type));
        // Ties the chip to its type, so that refreshOutputSections() can compare it with the model
        // without relying on the order of the chips or their text.
        chip->setProperty("outputType", core::OutputTypes::rawValue(type));
        // Clicking the chip that is already chosen makes Qt uncheck it, while the model's type
        // stays the same. The refresh that follows sets each chip from the model, which checks it
        // again.
        connect(chip, &QToolButton::clicked, this, [this, type] {
            m_model->outputType = type;
            m_model->notify();
        });
        flow->addWidget(chip);
        m_typeChips.append(chip);
    }
    layout->addWidget(chips);
    return section;
}

QWidget* PromptFormView::buildOutputSection() {
    auto* section = new QWidget(this);
    auto* layout = column(section, 6);
    auto* header = new QHBoxLayout();
    header->addWidget(fieldCaption(QStringLiteral("Sample Output"), false, section));
    header->addStretch(1);
    m_generate = pillButton(QStringLiteral("generate"), section);
    // One button both starts and stops a run, so the click goes to a toggle and
    // refreshOutputSections() changes the wording.
    connect(m_generate, &QToolButton::clicked, m_controller, &PromptFormController::toggleGeneration);
    header->addWidget(m_generate);
    layout->addLayout(header);
    m_output = new theme::LongTextEdit(section);
    m_output->setObjectName(QStringLiteral("field"));
    m_output->setMinimumHeight(110);
    m_output->setTabChangesFocus(true);
    m_output->setPlaceholderText(
        QStringLiteral("Optional: paste a sample of the kind of output this prompt produces."));
    // Filled before textChanged is connected, for the same reason as the prompt's editor.
    m_output->setText(m_model->outputText);
    connect(m_output, &QPlainTextEdit::textChanged, this, [this] {
        // insertPendingOutput() is putting in text that the model already holds. Storing it again
        // is needless, and that method calls refresh() itself.
        if (m_syncing)
            return;
        // Streamed text still waiting goes in after what the user typed.
        m_model->outputText = m_output->text() + m_pendingOutput;
        refresh();
    });
    layout->addWidget(m_output);
    m_generateMessage = plainLabel(QStringLiteral("error"), section);
    layout->addWidget(m_generateMessage);
    return section;
}

void PromptFormView::buildSetup() {
    // A popup is a window of its own that closes on a click outside it. It does not lie under
    // m_styled, which is why restyle() gives it the style sheet separately.
    m_setup = new QFrame(this, Qt::Popup);
    m_setup->setFrameShape(QFrame::StyledPanel);
    m_setup->setFixedWidth(320);
    auto* layout = new QVBoxLayout(m_setup);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Generate Sample Output"), m_setup);
    title->setFont(theme::TextStyles::systemFont(12, QFont::DemiBold));
    layout->addWidget(title);
    auto* explanation = plainLabel(QStringLiteral("secondary"), m_setup);
    explanation->setText(
        QStringLiteral("Runs your prompt through OpenRouter with your own API key and streams the "
                       "result into Sample Output (replaces the current content)."));
    layout->addWidget(explanation);
    // The Playground's picker: providers, labels, search, the IMAGE badge and its empty texts.
    m_setupModel = new ModelPickerField({}, m_setup);
    connect(m_setupModel, &ModelPickerField::selectionChosen, this, [this](const QString& slug) {
        // Stored without a notify(): refresh() draws nothing from the chosen model, and the one
        // button in the popup that depends on it is updated on the next line.
        m_model->generateModel = slug;
        m_setupGenerate->setEnabled(!m_model->generateModel.isEmpty());
    });
    layout->addWidget(m_setupModel);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    m_setupGenerate = new QPushButton(QStringLiteral("Generate"), m_setup);
    m_setupGenerate->setObjectName(QStringLiteral("generate"));
    connect(m_setupGenerate, &QPushButton::clicked, this, [this] {
        // Hidden first, so the popup does not cover the editor that the answer streams into.
        m_setup->hide();
        m_controller->startGeneration();
    });
    row->addWidget(m_setupGenerate);
    layout->addLayout(row);
}

// Opens the popup at once with the selection already known; the list of models is fetched
// afterwards and filled in when it arrives, so a slow answer does not hold up the click.
void PromptFormView::openSetup() {
    m_setupModel->setSelection(m_model->generateModel);
    m_setupGenerate->setEnabled(!m_model->generateModel.isEmpty());
    // The size must be settled before the position is worked out from it. The right edges are
    // lined up: for a button 110 wide, the popup's 320 gives an x of 110 - 320 = -210 from the
    // button's left edge.
    m_setup->adjustSize();
    // Below the button, or above it where the screen ends first: the sample sits at the foot of the
    // form, so on a short screen the button is often near the bottom.
    PopupPlacement::place(
        m_setup,
        m_generate->mapToGlobal(QPoint(m_generate->width() - m_setup->width(), m_generate->height())),
        m_generate->mapToGlobal(QPoint(0, 0)).y());
    m_setup->show();
    QPointer<PromptFormView> guard = this;
    // The lambda captures nothing on purpose. The lambda object is gone after this statement while
    // the coroutine may still be waiting, so a capture would dangle; a parameter is copied into
    // the coroutine's own frame and lives on.
    [](QPointer<PromptFormView> form) -> QCoro::Task<> {
        const QList<core::AvailableModel> models = co_await form->m_controller->generateModels();
        // The view may have been deleted during the wait, and the guarded pointer is then null. A
        // popup that was merely closed still gets its models, ready for the next opening.
        if (form)
            form->m_setupModel->setModels(models);
    }(guard);
}

QWidget* PromptFormView::buildTagsSection() {
    auto* section = new QWidget(this);
    auto* layout = column(section, 6);
    auto* header = new QHBoxLayout();
    header->addWidget(fieldCaption(QStringLiteral("Tags"), false, section));
    header->addStretch(1);
    m_suggestTags = pillButton(QStringLiteral("pill"), section);
    m_suggestTags->setToolTip(QStringLiteral("AI-suggest tags from the prompt and sample output"));
    connect(m_suggestTags, &QToolButton::clicked, this, [this] {
        if (!m_model->tagSuggesting)
            m_controller->suggestTags();
    });
    header->addWidget(m_suggestTags);
    layout->addLayout(header);
    m_tagBox = new QFrame(section);
    m_tagBox->setObjectName(QStringLiteral("tagBox"));
    // The layout installs itself on its parent, which then owns it; later code gets it back
    // through m_tagBox->layout().
    new theme::FlowLayout(m_tagBox, 5);
    m_tagBox->layout()->setContentsMargins(8, 8, 8, 8);
    m_tagField = new theme::LongLineEdit(m_tagBox);
    m_tagField->setObjectName(QStringLiteral("tagField"));
    // Must come before the minimum width, which is measured with this font. A placeholder 170 wide
    // gives 170 + 24 = 194, while one of 116 or less ends at the floor of 140.
    m_tagField->setFont(theme::TextStyles::systemFont(12));
    // Wide enough for its placeholder.
    m_tagField->setMinimumWidth(std::max(
        140,
        m_tagField->fontMetrics().horizontalAdvance(QStringLiteral("Add tags\u2026 (Enter or comma)")) + 24));
    // What the model keeps can differ from what was typed, since a comma ends a tag. The field is
    // therefore set from tagInput at once, and stays untouched when the two agree.
    connect(m_tagField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model->setTagInput(text);
        setFieldText(m_tagField, m_model->tagInput);
    });
    // A click anywhere in the box types into the field.
    m_tagBox->setFocusPolicy(Qt::ClickFocus);
    m_tagBox->setFocusProxy(m_tagField);
    connect(m_tagField, &QLineEdit::returnPressed, this, [this] { m_model->commitTag(m_tagField->text()); });
    layout->addWidget(m_tagBox);
    m_tagError = plainLabel(QStringLiteral("error"), section);
    layout->addWidget(m_tagError);
    // The slot for the tag panel, filled and cleared by refreshTagSuggestions().
    m_tagSuggestionsBox = new QVBoxLayout();
    m_tagSuggestionsBox->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_tagSuggestionsBox);
    return section;
}

// Builds a captioned line field bound to one string and hands the field back through the last
// parameter. The edit handler keeps the target pointer, so it must point to something that lives
// as long as the view, such as a member of the model; a local variable would not do.
// m_advancedFields must exist already, as it is the group's parent.
QWidget* PromptFormView::advancedField(const QString& caption, const QString& placeholder, QString* target,
                                       QLineEdit** field) {
    auto* group = new QWidget(m_advancedFields);
    auto* layout = column(group, 6);
    layout->addWidget(fieldCaption(caption, false, group));
    *field = lineField(placeholder, 12, group);
    theme::WholeLineText::set(*field, *target);
    connect(*field, &QLineEdit::textEdited, this, [this, target](const QString& text) {
        *target = text;
        refresh();
    });
    layout->addWidget(*field);
    return group;
}

QWidget* PromptFormView::buildAdvancedSection() {
    auto* section = new QWidget(this);
    auto* layout = column(section, 8);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    m_disclosure = new QToolButton(section);
    m_disclosure->setObjectName(QStringLiteral("disclosure"));
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_disclosure->setFont(theme::TextStyles::systemFont(11, QFont::DemiBold));
    connect(m_disclosure, &QToolButton::clicked, this, [this] {
        m_model->showAdvanced = !m_model->showAdvanced;
        m_model->notify();
    });
    row->addWidget(m_disclosure);
    // Tells that some advanced field has a value, so that a collapsed section does not hide it
    // unnoticed.
    m_dot = new QLabel(section);
    m_dot->setObjectName(QStringLiteral("dot"));
    m_dot->setFixedSize(5, 5);
    row->addWidget(m_dot);
    row->addStretch(1);
    layout->addLayout(row);

    m_advancedFields = new QWidget(section);
    m_advancedFields->setObjectName(QStringLiteral("advancedFields"));
    // Has the style sheet draw the background box of this plain widget, which paints nothing of
    // its own.
    m_advancedFields->setAttribute(Qt::WA_StyledBackground);
    auto* fields = column(m_advancedFields, 14);
    fields->setContentsMargins(14, 0, 0, 0);
    fields->addWidget(advancedField(QStringLiteral("Description"),
                                    QStringLiteral("One-line summary of what this prompt does"),
                                    &m_model->description, &m_description));
    fields->addWidget(advancedField(QStringLiteral("Model Used"),
                                    QStringLiteral("e.g. gpt-4o, claude-sonnet-4"), &m_model->model,
                                    &m_modelField));
    fields->addWidget(advancedField(QStringLiteral("Source URL"),
                                    QStringLiteral("https://example.com/page-where-prompt-was-found"),
                                    &m_model->sourceURL, &m_sourceField));
    auto* flag = new QHBoxLayout();
    flag->setSpacing(8);
    m_nsfw = new QCheckBox(QStringLiteral("Mark as sensitive"), m_advancedFields);
    // Set before toggled is connected, because the handler's refresh() needs the whole form to be
    // built.
    m_nsfw->setChecked(m_model->nsfw);
    // toggled also fires when refresh() sets the box. The handler then writes back the value the
    // model already has, and the nested refresh() finds the box in agreement and leaves it alone.
    connect(m_nsfw, &QCheckBox::toggled, this, [this](bool on) {
        m_model->nsfw = on;
        refresh();
    });
    flag->addWidget(m_nsfw);
    auto* badge = new QLabel(QStringLiteral("18+"), m_advancedFields);
    badge->setObjectName(QStringLiteral("badge18"));
    badge->setFont(theme::TextStyles::systemFont(9, QFont::Bold));
    flag->addWidget(badge);
    flag->addStretch(1);
    fields->addLayout(flag);
    layout->addWidget(m_advancedFields);
    return section;
}

QWidget* PromptFormView::buildVersionSection() {
    m_versionSection = new QWidget(this);
    auto* layout = column(m_versionSection, 6);
    layout->addWidget(fieldCaption(QStringLiteral("Version Note"), false, m_versionSection));
    m_versionNote = lineField(QStringLiteral("Optional \u2014 e.g. \"Improved tone for support use case\""),
                              12, m_versionSection);
    // No other widget shows the note, so it is stored without a refresh().
    connect(m_versionNote, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model->versionNote = text; });
    layout->addWidget(m_versionNote);
    // Decided once, while the form is built; refresh() does not ask again.
    m_versionSection->setVisible(m_model->isEditing());
    return m_versionSection;
}

QWidget* PromptFormView::buildBottomBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto* row = new QHBoxLayout(bar);
    m_bottomRow = row;
    row->setContentsMargins(kBarInset, 10, kBarInset, 10);
    row->setSpacing(8);
    auto* hint = new QLabel(QStringLiteral("Ctrl+S to save"), bar);
    m_saveHint = hint;
    hint->setObjectName(QStringLiteral("secondary"));
    hint->setFont(theme::TextStyles::systemFont(11));
    // The hint gives way to the buttons in a narrow column (arrangeNarrow hides it).
    hint->setMinimumWidth(1);
    row->addWidget(hint);
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), bar);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setToolTip(QStringLiteral("Cancel (Esc)"));
    connect(m_cancel, &QPushButton::clicked, this, &PromptFormView::requestClose);
    row->addWidget(m_cancel);
    m_save = new QPushButton(QStringLiteral("Save Prompt"), bar);
    m_save->setObjectName(QStringLiteral("save"));
    // In a QDialog, push buttons react to Return by default. Return already has a meaning in
    // single fields, such as adding a tag in the tag field, and must not save the prompt as well.
    m_save->setDefault(false);
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, m_controller, &PromptFormController::submit);
    row->addWidget(m_save);
    return bar;
}

// ---- showing the state

void PromptFormView::refresh() {
    // This can run inside itself: a handler set off by a change made here may call it again. That
    // comes to an end because the inner run finds the changed widget in agreement with the model.
    // Keep the comparison when adding a widget whose signal leads back here.
    refreshPromptSection();
    refreshOutputSections();
    const PromptFormModel& m = *m_model;
    m_suggestTags->setVisible(!m.bodyIsBlank());
    m_suggestTags->setText(m.tagSuggesting ? QStringLiteral("\u2026 Suggesting\u2026")
                                           : QStringLiteral("\u2726 Suggest tags"));
    refreshTags();
    showText(m_tagError, m.tagSuggestError);
    refreshTagSuggestions();

    m_disclosure->setText((m.showAdvanced ? QStringLiteral("\u25BE  ") : QStringLiteral("\u25B8  ")) +
                          QStringLiteral("Advanced"));
    m_dot->setVisible(m.hasAdvancedValues());
    m_advancedFields->setVisible(m.showAdvanced);
    // Of the line fields in the advanced section, only the description is written back, since AI
    // fill can supply one. Model Used and Source URL are filled once in advancedField(), so a
    // change to them made elsewhere would not show.
    setFieldText(m_description, m.description);
    if (m_nsfw->isChecked() != m.nsfw)
        m_nsfw->setChecked(m.nsfw);

    showSaveError(m.error);
    m_save->setEnabled(m.canSave() && !m.saving);
    // A running save is tested first, so "Saved" shows only once nothing is being saved any more.
    m_save->setText(m.saving       ? QStringLiteral("Saving\u2026")
                    : m.handedOver ? QStringLiteral("Saved")
                                   : QStringLiteral("Save Prompt"));
}

// The message sits under the last section, often below the visible part of the form: a new one is
// scrolled into view once the layout has placed it, or a failed save would look like no answer.
void PromptFormView::showSaveError(const std::optional<QString>& error) {
    const std::optional<QString>& shown = error ? error : m_model->saveNote;
    // Worked out before the label changes, since it compares with what the label shows now. The
    // same message on a later refresh() is not news, or each key press would pull the form back
    // down to it. isHidden() tells whether the label itself was hidden, whatever the state of the
    // window around it.
    const bool news = shown && (m_saveError->isHidden() || m_saveError->text() != *shown);
    showErrorOrNote(m_saveError, error, m_model->saveNote);
    m_saveError->setToolTip(m_model->errorDetail);
    if (!news)
        return;
    scrollIntoView(m_saveError);
}

void PromptFormView::refreshPromptSection() {
    const PromptFormModel& m = *m_model;
    setFieldText(m_title, m.title);
    setInvalid(m_title, m.titleErrorShows());
    m_titleError->setVisible(m.titleErrorShows());
    // A streamed insertion changes only the sample output, so comparing the body with the model is
    // skipped while one is going on.
    if (!m_syncing)
        setEditorText(m_body, m.promptBody);
    setInvalid(m_body, m.bodyErrorShows());

    const int variables = int(m.variableNames().size());
    if (m.bodyErrorShows()) {
        setRole(m_bodyStatus, QStringLiteral("error"));
        m_bodyStatus->setText(QStringLiteral("Prompt text is required."));
    } else {
        setRole(m_bodyStatus, QStringLiteral("count"));
        // With no variables the text is empty but the label stays visible in its row.
        m_bodyStatus->setText(variables > 0 ? PromptFormModel::variableCountText(variables) : QString());
    }

    const bool blank = m.bodyIsBlank();
    m_fill->setText(m.metaFilling ? QStringLiteral("\u2026 Filling\u2026")
                                  : QStringLiteral("\u2726 AI Fill Metadata"));
    // The user can empty the prompt while a fill is running. The second condition keeps the busy
    // label readable in that case, and the click handler ignores presses until the run is over.
    m_fill->setEnabled(!blank || m.metaFilling);
    m_suggest->setText(m.suggesting ? QStringLiteral("\u2026 Thinking\u2026")
                                    : (m.suggestResult ? QStringLiteral("\u2726 Re-suggest")
                                                       : QStringLiteral("\u2726 Suggest")));
    m_suggest->setEnabled(!blank || m.suggesting);
    showErrorOrNote(m_metaMessage, m.metaFillError, m.metaFillNote);
    m_suggestError->showError(m.suggestError);
    m_outdatedHint->setVisible(m.suggestionOutdated());
    refreshSuggestions();
}

void PromptFormView::refreshOutputSections() {
    const PromptFormModel& m = *m_model;
    for (QToolButton* chip : std::as_const(m_typeChips))
        chip->setChecked(chip->property("outputType").toString() ==
                         core::OutputTypes::rawValue(m.outputType));
    // Plain text and Markdown are shown in the normal font; the other output types get the
    // fixed-width one.
    const bool mono = m.outputType != core::OutputType::text && m.outputType != core::OutputType::markdown;
    m_output->setFont(theme::TextStyles::systemFont(12, QFont::Normal, mono));
    // The model is ahead of the editor while text waits, so the two are compared with the waiting
    // part added: "Hello" shown and " world" waiting match "Hello world" in the model, and the
    // editor is left alone. Comparing the editor by itself would reset it with each streamed
    // piece.
    const QString shownOutput = m_output->text() + m_pendingOutput;
    if (!m_syncing && shownOutput != m.outputText &&
        shownOutput != theme::LongLineBreaks::withNewlines(m.outputText)) {
        // Cleared before the text is set, because setting it fires textChanged, and that handler
        // adds whatever is still waiting to the model's text. Pieces of the old output would end
        // up after the new one.
        m_pendingOutput.clear();
        m_output->setText(m.outputText);
    }
    // A run that ended shows all it kept at once.
    if (!m_syncing && !m.aiGenerating && !m_pendingOutput.isEmpty())
        insertPendingOutput();
    // A run in progress keeps the button visible even if generating is no longer possible, so that
    // it can still be stopped.
    m_generate->setVisible(m_controller->canGenerate() || m.aiGenerating);
    m_generate->setText(m.aiGenerating ? QStringLiteral("\u25A0 Stop")
                                       : QStringLiteral("\u26A1 AI Generate"));
    m_generate->setToolTip(
        m.aiGenerating ? QStringLiteral("Stop generating (keeps what has streamed so far)")
                       : QStringLiteral("Run the prompt through OpenRouter and stream the result here"));
    setFlag(m_generate, "running", m.aiGenerating);
    showErrorOrNote(m_generateMessage, m.aiGenerateError, m.aiGenerateNotice);
    m_generateMessage->setToolTip(theme::plainToolTip(m.aiGenerateErrorDetail));
}

void PromptFormView::appendStreamed(const QString& text) {
    // The piece always joins the waiting text first. If the timer is already running, that is all
    // there is to do: its timeout takes everything collected so far.
    m_pendingOutput += text;
    if (m_outputPacing->isActive())
        return;
    // Each insertion lays the editor's last paragraph out again, which takes longer as a long
    // unbroken answer grows: after a slow one the next pieces wait twice as long and go in
    // together, so the window keeps most of its time for painting and keys.
    const qint64 wait = 2 * m_lastInsertMs - (m_sinceInsert.isValid() ? m_sinceInsert.elapsed() : 0);
    // If the last insertion took 40 ms, the gap is 80 ms. A piece arriving 30 ms after it starts
    // the timer with the remaining 50, and one arriving after 100 ms goes in right away.
    if (wait > 0)
        m_outputPacing->start(int(wait));
    else
        insertPendingOutput();
}

void PromptFormView::insertPendingOutput() {
    // refresh() also calls this directly when a run has ended, so a timer may still be running;
    // without the stop it would fire later with nothing to insert.
    m_outputPacing->stop();
    if (m_pendingOutput.isEmpty())
        return;
    QElapsedTimer took;
    took.start();
    {
        // While this is set, the output's textChanged handler returns early, and refresh() neither
        // resets the editor nor comes back into this method. The earlier value returns at the end
        // of the block, even if something in it throws.
        const QScopedValueRollback<bool> syncing(m_syncing, true);
        // The waiting text is emptied before the editor receives it, so no piece is counted both
        // as shown and as waiting.
        m_output->appendText(std::exchange(m_pendingOutput, QString()));
        refresh();
    }
    // Taken after the block, so the time covers the refresh() as well as the insertion. The gap is
    // then measured from the end of this work, not from its start.
    m_lastInsertMs = took.elapsed();
    m_sinceInsert.start();
}

void PromptFormView::refreshTags() {
    // The field follows the model even when the chips stay: a committed "###" or a tag already
    // present leaves the tags as they were but empties the entry.
    setFieldText(m_tagField, m_model->tagInput);
    // The second half makes the first call go through. A new form without tags has matching lists,
    // but its placeholder is still empty, so true == false fails and the placeholder gets set.
    // From then on a form without tags gives false == false, and one with tags true == true.
    if (m_shownTags == m_model->tags && m_tagField->placeholderText().isEmpty() == !m_model->tags.isEmpty())
        return;
    m_shownTags = m_model->tags;
    QLayout* flow = m_tagBox->layout();
    // Taken out first, because clearLayout() deletes the widgets it finds and the entry field must
    // outlive the chips.
    flow->removeWidget(m_tagField);
    clearLayout(flow);
    for (const QString& tag : std::as_const(m_shownTags)) {
        auto* chip = new QToolButton(m_tagBox);
        chip->setObjectName(QStringLiteral("pill"));
        chip->setText(QStringLiteral("#") + tag + QStringLiteral("  \u2715"));
        chip->setToolTip(QStringLiteral("Remove tag"));
        // The tag is captured by value: m_shownTags is replaced on the next rebuild, so a
        // reference into it would not last.
        connect(chip, &QToolButton::clicked, this, [this, tag] { m_model->removeTag(tag); });
        flow->addWidget(chip);
    }
    // The same field goes back in behind the chips, so it keeps its text and its connections
    // through the rebuild.
    flow->addWidget(m_tagField);
    m_tagField->setPlaceholderText(m_model->tags.isEmpty() ? QStringLiteral("Add tags\u2026 (Enter or comma)")
                                                           : QString());
}

// Makes the frame with its title, an optional "cached" mark and a close button, and returns the
// layout too so that the caller can add the content below. The panel is in no layout yet: the
// caller has to place it.
std::pair<QFrame*, QVBoxLayout*> PromptFormView::suggestionPanel(const QString& title, bool cached,
                                                                 const QString& closeTip,
                                                                 const std::function<void()>& onClose) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    auto* heading = new QLabel(title, panel);
    heading->setObjectName(QStringLiteral("panelTitle"));
    header->addWidget(heading);
    if (cached) {
        auto* badge = new QLabel(QStringLiteral("cached"), panel);
        badge->setObjectName(QStringLiteral("secondary"));
        header->addWidget(badge);
    }
    header->addStretch(1);
    auto* close = pillButton(QStringLiteral("pill"), panel);
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(closeTip);
    connect(close, &QToolButton::clicked, this, onClose);
    header->addWidget(close);
    layout->addLayout(header);
    return {panel, layout};
}

void PromptFormView::refreshSuggestions() {
    const std::optional<core::SuggestImprovementsResult>& result = m_model->suggestResult;
    // Rebuilt only when the answer or the text it was made for changes, so "Copied!" survives
    // typing in the body.
    const std::optional<std::pair<core::SuggestImprovementsResult, QString>> key =
        result ? std::optional(std::pair(*result, m_model->suggestSourceText)) : std::nullopt;
    // Two missing results compare equal as well, so without a suggestion this ends here on each
    // refresh().
    if (key == m_shownSuggestion)
        return;
    m_shownSuggestion = key;
    clearLayout(m_suggestionsBox);
    // The old panel is about to be deleted, so the pointer must not keep its address when there is
    // no new result.
    m_suggestions = nullptr;
    if (!result)
        return;
    m_suggestions = new SuggestImprovementsPanel(*result, result->cached.value_or(false),
                                                 m_model->suggestSourceText, this);
    connect(m_suggestions, &SuggestImprovementsPanel::applyRequested, this,
            [this](const QString& improved) { m_model->applySuggestion(improved); });
    connect(m_suggestions, &SuggestImprovementsPanel::dismissRequested, this,
            [this] { m_model->dismissSuggestions(); });
    m_suggestionsBox->addWidget(m_suggestions);
}

void PromptFormView::refreshTagSuggestions() {
    const std::optional<core::TagSuggestResponse>& result = m_model->tagSuggestResult;
    const QStringList visible = m_model->visibleTagSuggestions();
    // Sums up all that the panel shows in one string. Visible tags "a" and "b" with the flags
    // false and true give a, character 0, b, character 1, then "01". The separators keep "a" and
    // "b" apart from a single tag "ab", and a missing result gives no key at all.
    const std::optional<QString> key =
        result ? std::optional<QString>(visible.join(QChar(0)) + QChar(1) +
                                        QString::number(result->noAdditionalTagsNeeded.value_or(false)) +
                                        QString::number(result->cached.value_or(false)))
               : std::nullopt;
    if (key == m_shownTagSuggestionKey)
        return;
    m_shownTagSuggestionKey = key;
    clearLayout(m_tagSuggestionsBox);
    if (!result)
        return;
    auto [panel, layout] = suggestionPanel(
        QStringLiteral("\u2726 AI TAG SUGGESTIONS"), result->cached.value_or(false),
        QStringLiteral("Dismiss tag suggestions"), [this] { m_model->dismissTagSuggestions(); });
    // This answer is tested first. Otherwise a response that offers no tags because none are
    // needed would be reported as tags already added.
    if (result->noAdditionalTagsNeeded.value_or(false)) {
        auto* good = new QLabel(QStringLiteral("\u2714 Prompt already looks well-tagged."), panel);
        good->setObjectName(QStringLiteral("good"));
        layout->addWidget(good);
    } else if (visible.isEmpty()) {
        auto* done = new QLabel(QStringLiteral("Suggested tags already added."), panel);
        done->setObjectName(QStringLiteral("secondary"));
        layout->addWidget(done);
    } else {
        auto* chips = new QWidget(panel);
        auto* flow = new theme::FlowLayout(chips, 5);
        for (const QString& tag : visible) {
            auto* chip = pillButton(QStringLiteral("pill"), chips);
            chip->setText(QStringLiteral("+ #") + tag);
            connect(chip, &QToolButton::clicked, this, [this, tag] { m_model->addSuggestedTag(tag); });
            flow->addWidget(chip);
        }
        layout->addWidget(chips);
        // With a single suggestion left, this button would do the same as the chip above it.
        if (visible.size() >= 2) {
            auto* all = pillButton(QStringLiteral("pill"), panel);
            all->setText(QStringLiteral("Add all suggested tags"));
            connect(all, &QToolButton::clicked, this, [this] { m_model->addAllSuggestedTags(); });
            layout->addWidget(all, 0, Qt::AlignLeft);
        }
    }
    m_tagSuggestionsBox->addWidget(panel);
}

void PromptFormView::setInvalid(QWidget* field, bool invalid) {
    setFlag(field, "invalid", invalid);
}

// A property the style sheet selects on: the widget is restyled when it changes.
void PromptFormView::setFlag(QWidget* widget, const char* name, bool on) {
    // A property that was never set reads as false, so switching off a flag that is not there
    // costs no restyling.
    if (widget->property(name).toBool() == on)
        return;
    widget->setProperty(name, on);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void PromptFormView::restyle() {
    const QString sheet = EditorStyle::sheet(this);
    // Setting a style sheet restyles all the widgets below, so an unchanged one is not set again.
    // Comparing one widget is enough, because the form and the popup are always given the same
    // sheet together.
    if (m_styled->styleSheet() != sheet) {
        m_styled->setStyleSheet(sheet);
        m_setup->setStyleSheet(sheet);
    }
}

QString PromptFormView::currentStyleSheet() const {
    return m_styled->styleSheet();
}

// A narrow column keeps less room at the sides, and the bottom bar drops its hint before its
// buttons would leave the form.
void PromptFormView::arrangeNarrow() {
    // A form 399 wide is narrow and gets 16 at each side; at 400 the page gets 24 and the bar 20.
    const bool narrow = width() < kNarrowWidth;
    const int inset = narrow ? kNarrowInset : kInset;
    const int barInset = narrow ? kNarrowInset : kBarInset;
    // Only the side margins vary, so comparing the left one is enough. Leaving equal margins alone
    // avoids another layout pass on each step of a resize.
    if (m_centring->contentsMargins().left() != inset)
        m_centring->setContentsMargins(inset, 18, inset, 24);
    if (m_bottomRow->contentsMargins().left() != barInset)
        m_bottomRow->setContentsMargins(barInset, 10, barInset, 10);
    const int spacing = m_bottomRow->spacing();
    // Uses the size hints and not the current widths, so the answer is the same whether or not the
    // hint is showing. With insets of 16, a hint of 90, spacing 8 and buttons of 70 and 100, the
    // sum is 32 + 90 + 8 + 70 + 8 + 100 = 308, and the hint shows from that width on.
    const int withHint = 2 * barInset + m_saveHint->sizeHint().width() + spacing + m_cancel->sizeHint().width() +
                         spacing + m_save->sizeHint().width();
    m_saveHint->setVisible(width() >= withHint);
}

void PromptFormView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeNarrow();
}

void PromptFormView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Waits for the next turn of the event loop, so the title takes the focus after the window has
    // finished showing. With the field as the timer's context, the call is dropped if the field is
    // deleted first. It runs on each show, not only the first.
    QTimer::singleShot(0, m_title, [title = m_title] { title->setFocus(Qt::OtherFocusReason); });
}

} // namespace cadrel::app
