/*
 * Shows a prompt's sample output in one of three states (the stored output, an empty state or an
 * editor card) and saves edits through the editing session. Widget signals write into m_draft, and
 * a save or a comparison reads the draft, not the widgets. beginEditing() loads the draft from the
 * prompt before showEditorOf() and refresh() display it. save() is a coroutine: it checks and
 * builds the value, waits for the session, then leaves edit mode or shows the error. m_editing
 * decides what is visible, so code that changes it calls refresh() afterwards.
 */
#include "app/output-editing/SampleOutputView.h"
#include "app/common/PopupKeyGuard.h"

#include "app/common/LibraryIndex.h"
#include "app/output-editing/EditorCard.h"
#include "app/output-editing/ImageListEditor.h"
#include "app/output-editing/OutputEditingSession.h"
#include "app/outputs/MixedBlocksEditor.h"
#include "app/outputs/OutputCard.h"
#include "app/outputs/OutputTone.h"
#include "app/outputs/OutputView.h"
#include "core/output/OutputNormalizer.h"
#include "theme/AccentButton.h"
#include "theme/MacDesignTokens.h"
#include "theme/OutputTypeBadge.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"
#include "theme/TwoPartRow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

using core::OutputType;

constexpr int kSavedMarkMs = 2000;

QLabel* centredLabel(const QFont& font, OutputTone::ColorOf color, QWidget* parent) {
    QLabel* label = OutputTone::label(QString(), font, color, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QToolButton* headerButton(const QString& title, const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    OutputTone::symbolIcon(button, symbol, 12, theme::SystemColors::secondaryLabel);
    return button;
}

// Asked only for the types edited in m_textBox; the default covers those without a hint of their
// own.
QString placeholder(OutputType type) {
    switch (type) {
    case OutputType::markdown:
        return QStringLiteral("# Heading\n\nMarkdown text here\u2026");
    case OutputType::json:
        return QStringLiteral("{ \"key\": \"value\" }");
    case OutputType::code:
        return QStringLiteral("// Sample code\u2026");
    default:
        return QStringLiteral("Plain-text response\u2026");
    }
}

// These types share m_urlPage, so they differ there only in the help line and in the draft text
// loaded.
bool isURLList(OutputType type) {
    return type == OutputType::links || type == OutputType::grokimagine;
}

} // namespace

SampleOutputView::SampleOutputView(OutputEditingServices services, core::CachedPromptPtr prompt,
                                   QWidget* parent)
    : QWidget(parent), m_services(services), m_prompt(std::move(prompt)) {
    // Built before the connections and the first refresh(), which both use it.
    m_output = new OutputView(m_services.outputs, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Output, empty state and card share this column: hidden widgets take no room in a layout, so
    // whichever is shown gets the space.
    column->setSpacing(12);
    column->addWidget(makeHeader());
    column->addWidget(m_output, 1);
    column->addWidget(makeEmptyState());
    column->addWidget(makeEditorCard(), 1);
    column->addStretch();
    connect(m_output, &OutputView::contentRead, this, &SampleOutputView::showContentState);
    connect(&m_services.index, &LibraryIndex::promptsChanged, this,
            [this](const LibraryIndex::Changes& changes) {
                if (changes.contains(m_prompt->id()))
                    refresh();
            });
    // Runs last because it touches widgets that all three make functions create.
    refresh();
}

QWidget* SampleOutputView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    auto* title =
        OutputTone::label(QStringLiteral("SAMPLE OUTPUT"), theme::TextStyles::systemFont(10, QFont::DemiBold),
                          theme::SystemColors::secondaryLabel, header);
    m_badge = new theme::OutputTypeBadge(OutputType::text, true, header);
    // The unary plus turns the captureless lambda into a plain function pointer.
    m_saved = OutputTone::label(
        QStringLiteral("Saved"), theme::TextStyles::systemFont(11, QFont::DemiBold),
        +[](const QPalette& palette) { return theme::MacDesignTokens::greenText().resolve(palette); },
        header);
    m_saved->setText(QStringLiteral("\u2713 Saved"));
    m_saved->hide();
    m_copy = headerButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
                          QStringLiteral("Copy sample output"), buttons);
    m_edit = headerButton(QStringLiteral("Edit"), QStringLiteral("pencil"),
                          QStringLiteral("Edit sample output"), buttons);
    connect(m_copy, &QToolButton::clicked, this, &SampleOutputView::copySampleOutput);
    connect(m_edit, &QToolButton::clicked, this, &SampleOutputView::beginEditing);
    row->addWidget(title);
    row->addWidget(m_badge);
    row->addWidget(m_saved);
    buttonRow->addWidget(m_copy);
    buttonRow->addWidget(m_edit);
    // In a narrow column Copy and Edit go under the title.
    return new theme::TwoPartRow(header, buttons, 8, this);
}

QWidget* SampleOutputView::makeEmptyState() {
    m_empty = new OutputCard(8, this);
    auto* column = new QVBoxLayout(m_empty);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    auto* symbol = new QLabel(m_empty);
    symbol->setAlignment(Qt::AlignCenter);
    OutputTone::symbolPicture(symbol, QStringLiteral("doc.text.magnifyingglass"), 28,
                              theme::SystemColors::secondaryLabel);
    m_emptyTitle =
        centredLabel(theme::TextStyles::systemFont(12, QFont::DemiBold), theme::SystemColors::label, m_empty);
    m_emptyLine =
        centredLabel(theme::TextStyles::systemFont(10), theme::SystemColors::secondaryLabel, m_empty);
    // Wrapped at 320 px, or at the column's width when that is narrower.
    m_emptyLine->setMaximumWidth(320);
    // An explicit minimum replaces the label's own size hint, so a narrow column can squeeze the
    // text into more lines instead of being widened by it.
    m_emptyLine->setMinimumWidth(1);
    auto* add = new theme::AccentButton(QStringLiteral("+ Add Sample Output"), m_empty);
    connect(add, &QAbstractButton::clicked, this, &SampleOutputView::beginEditing);
    column->addStretch();
    column->addWidget(symbol);
    column->addWidget(m_emptyTitle);
    column->addWidget(m_emptyLine); // centred by its maximum width
    column->addWidget(add, 0, Qt::AlignHCenter);
    column->addStretch();
    return m_empty;
}

// Builds the toolbar, the stacked editor pages and the error line, then connects them to the
// draft. The card starts hidden; showContentState() shows it once m_editing is set.
QWidget* SampleOutputView::makeEditorCard() {
    m_card = new EditorCard(this);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 8, 10, 8);
    toolbar->setSpacing(8);
    m_picker = new QComboBox(m_card);
    m_picker->setAccessibleName(QStringLiteral("Output type"));
    m_picker->setMaximumWidth(180);
    // Items go in allCases() order because showEditorOf() uses a type's position in that list as
    // the picker index. Sorting or filtering the items here would make it select the wrong entry.
    for (OutputType type : core::OutputTypes::allCases())
        m_picker->addItem(core::OutputTypes::emoji(type) + u' ' + core::OutputTypes::label(type),
                          QVariant::fromValue(static_cast<int>(type)));
    m_language = new QLineEdit(m_card);
    m_language->setPlaceholderText(QStringLiteral("Language (e.g. swift, ts, py)"));
    m_language->setMaximumWidth(200);
    m_format = new QToolButton(m_card);
    m_format->setText(QStringLiteral("Format"));
    m_format->setAutoRaise(true);
    auto* cancel = new QToolButton(m_card);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setAutoRaise(true);
    m_saveButton = new theme::AccentButton(QStringLiteral("Save"), m_card);
    toolbar->addWidget(m_picker);
    toolbar->addWidget(m_language);
    toolbar->addWidget(m_format);
    toolbar->addStretch();
    toolbar->addWidget(cancel);
    toolbar->addWidget(m_saveButton);
    column->addLayout(toolbar);

    auto* divider = new QWidget(m_card);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    theme::ThemeBinding::bindColor(m_card, divider, QPalette::Window, [](const QPalette& palette) {
        return theme::MacDesignTokens::hairline().resolve(palette);
    });
    column->addWidget(divider);

    m_editors = new QStackedWidget(m_card);
    m_textBox = new theme::LongTextEdit(m_editors);
    m_textBox->setMinimumHeight(240);
    m_urlPage = new QWidget(m_editors);
    auto* urlColumn = new QVBoxLayout(m_urlPage);
    urlColumn->setContentsMargins(0, 0, 0, 0);
    urlColumn->setSpacing(6);
    urlColumn->addWidget(OutputTone::label(QStringLiteral("ONE URL PER LINE"),
                                           theme::TextStyles::systemFont(9, QFont::Bold),
                                           theme::SystemColors::tertiaryLabel, m_urlPage));
    m_urlBox = new theme::LongTextEdit(m_urlPage);
    m_urlBox->setMinimumHeight(200);
    m_urlBox->setFont(theme::TextStyles::systemFont(13, QFont::Normal, true));
    m_urlBox->setPlaceholderText(
        QStringLiteral("https://example.com/first-page\nhttps://example.com/second-page"));
    urlColumn->addWidget(m_urlBox);
    m_urlHelp = OutputTone::label(QString(), theme::TextStyles::systemFont(10),
                                  theme::SystemColors::tertiaryLabel, m_urlPage);
    m_urlHelp->setTextFormat(Qt::PlainText);
    urlColumn->addWidget(m_urlHelp);
    m_images = new ImageListEditor(m_services.session, m_services.outputs.images, m_editors);
    m_blocks = new MixedBlocksEditor(m_editors);
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QWidget* page : {static_cast<QWidget*>(m_textBox), m_urlPage, static_cast<QWidget*>(m_images),
                          static_cast<QWidget*>(m_blocks)})
        m_editors->addWidget(page);
    auto* editorFrame = new QVBoxLayout;
    editorFrame->setContentsMargins(10, 10, 10, 10);
    editorFrame->addWidget(m_editors);
    column->addLayout(editorFrame, 1);

    m_error = new QLabel(m_card);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(theme::TextStyles::systemFont(11));
    m_error->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    m_error->setContentsMargins(10, 0, 10, 8);
    m_error->hide();
    column->addWidget(m_error);

    // activated fires for the user's choice only. The setCurrentIndex() in showEditorOf()
    // therefore does not come back here and switch the type a second time.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        selectEditorType(static_cast<OutputType>(m_picker->itemData(index).toInt()));
    });
    // m_textBox and m_urlBox both feed m_draft.text, so each writes only while its page is the
    // current one. The stack hides its other pages explicitly, and isHidden() ignores hidden
    // parents, so this also holds while the card itself is not shown yet.
    connect(m_textBox, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_textBox->isHidden())
            m_draft.text = m_textBox->text();
    });
    connect(m_urlBox, &QPlainTextEdit::textChanged, this, [this] {
        if (m_editors->currentWidget() == m_urlPage)
            m_draft.text = m_urlBox->text();
    });
    // textEdited leaves out setText(), so filling the field in beginEditing() does not write back
    // to the draft.
    connect(m_language, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_draft.codeLanguage = text; });
    connect(m_images, &ImageListEditor::imagesChanged, this, [this] { m_draft.images = m_images->images(); });
    connect(m_blocks, &MixedBlocksEditor::blocksChanged, this,
            [this] { m_draft.blocks = m_blocks->blocks(); });
    connect(m_format, &QToolButton::clicked, this, &SampleOutputView::formatJSON);
    connect(cancel, &QToolButton::clicked, this, &SampleOutputView::cancelEditing);
    // Nobody awaits the task here. The coroutine runs on by itself and reports through the error
    // line or the saved mark, and through saveFinished().
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { save(); });
    PopupKeyGuard::install();
    // The shortcut answers only while the focus is in the card or one of its children, so the same
    // keys keep their meaning in the rest of the window.
    auto* saveKey =
        new QShortcut(QKeySequence::Save, m_card, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (!m_saving)
            save();
    });
    auto* escape =
        new QShortcut(QKeySequence(Qt::Key_Escape), m_card, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Escape is ignored during a save, so it does not close the editor while the answer is still
    // awaited.
    connect(escape, &QShortcut::activated, this, [this] {
        if (!m_saving)
            cancelEditing();
    });
    m_card->hide();
    return m_card;
}

// Also runs while the editor is open, when the index reports a change of this prompt. It then
// updates the hidden reading view and leaves the draft alone.
void SampleOutputView::refresh() {
    const OutputType type = m_prompt->outputType();
    // The badge follows the picker during an edit, so a refresh from the store must not put the
    // stored type back.
    m_badge->setType(m_editing ? m_draft.type : type);
    m_output->setStoredOutput(type, m_prompt->outputJSON());
    // Comes after setStoredOutput() because it asks the output whether it has content. contentRead
    // triggers it again when the output reports that it has read its content.
    showContentState();
    const bool image = type == OutputType::image;
    m_emptyTitle->setText(image ? QStringLiteral("Ready for your image tool")
                                : QStringLiteral("No sample output yet"));
    m_emptyLine->setText(
        image ? QStringLiteral("Copy this prompt into your image tool. Save an example result here later.")
              : QStringLiteral(
                    "Add an example response so future-you (and anyone you share this with) knows what "
                    "to expect."));
    // The wrapped line keeps its full height, and the card never gets smaller than its content.
    m_emptyLine->setFixedHeight(m_emptyLine->heightForWidth(m_emptyLine->width()));
    // The fixed figure is a floor. For a type other than image, content needing 190 px gives a
    // card of 220, and content needing 260 gives 260.
    m_empty->setMinimumHeight(std::max(image ? 140 : 220, m_empty->layout()->minimumSize().height()));
}

// Exactly one of output, empty state and card is visible, and m_editing takes precedence over
// content. Copy and Edit appear with the output only; the empty state has its own button, which
// leads to the same beginEditing().
void SampleOutputView::showContentState() {
    const bool content = m_output->hasContent();
    m_output->setVisible(!m_editing && content);
    m_empty->setVisible(!m_editing && !content);
    m_card->setVisible(m_editing);
    m_copy->setVisible(!m_editing && content);
    m_edit->setVisible(!m_editing && content);
}

// Copies what is stored on the prompt, not the draft, so changes in an open editor are not
// included.
void SampleOutputView::copySampleOutput() {
    const core::OutputNormalizer::Value value = core::OutputNormalizer::jsonObject(m_prompt->outputJSON());
    QApplication::clipboard()->setText(SampleOutputDraft::copyText(m_prompt->outputType(), value));
}

// Order matters here: the draft is loaded first, the widgets are filled from it, and m_editing is
// set before refresh(), which reads it. Assigning m_openedOn destroys the stamp of the previous
// edit.
void SampleOutputView::beginEditing() {
    // The callback returns the part of the prompt this edit is about: its type and its output
    // JSON. The has_value() entry tells a missing output from an empty string, since value_or()
    // turns both into the same text.
    m_openedOn = std::make_unique<core::EditorStamp>(
        m_services.session.store(), m_prompt, [](const core::CachedPrompt& prompt) {
            return QVariant(QVariantList{prompt.outputTypeRaw(), prompt.outputJSON().value_or(QString()),
                                         prompt.outputJSON().has_value()});
        });
    m_draft.begin(m_prompt->outputType(), core::OutputNormalizer::jsonObject(m_prompt->outputJSON()));
    // Taken before the user can change anything, and by the same function that builds the value to
    // save. What building alone does to a stored value therefore does not count as an edit in
    // textNoSaveKept().
    m_openedDraft = m_draft.buildOutputValue();
    m_language->setText(m_draft.codeLanguage);
    m_images->setImages(m_draft.images);
    m_blocks->setBlocks(m_draft.blocks);
    m_editing = true;
    setSaveError(std::nullopt);
    showEditorOf(m_draft.type);
    refresh();
    // Comes last, when showEditorOf() has chosen the page and refresh() has shown the card around
    // it.
    m_editors->currentWidget()->setFocus();
}

// Builds the value a save would send now and compares it with the one built on opening. Typing
// something and taking it back therefore gives no text, as the two values are equal again.
std::optional<QString> SampleOutputView::textNoSaveKept() const {
    if (!m_editing)
        return std::nullopt;
    const SampleOutputDraft::Saved now = m_draft.buildOutputValue();
    if (now.type == m_openedDraft.type && now.value == m_openedDraft.value)
        return std::nullopt;
    // The text as typed while it is all there is (a JSON text that does not parse yet included);
    // several types' work, an image list or blocks as Copy would give them.
    const bool typedOnly =
        now.type == m_draft.type && now.type != OutputType::image && now.type != OutputType::mixed;
    const QString text = typedOnly ? m_draft.text : SampleOutputDraft::copyText(now.type, now.value);
    // An output emptied by the user differs from the opened one, but leaves nothing worth keeping.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

void SampleOutputView::selectEditorType(OutputType type) {
    // Must run before the editors change: it puts the current text away under the old type and
    // loads the new type's, which showEditorOf() then displays.
    m_draft.switchType(m_draft.type, type);
    // showEditorOf() fills only the text boxes, so the image editor has to get the list that
    // switchType() loaded here.
    if (type == OutputType::image)
        m_images->setImages(m_draft.images);
    showEditorOf(type);
    m_badge->setType(type);
}

// Makes the widgets match a type whose work is already in m_draft. It does not change the draft's
// type, so beginEditing() and selectEditorType() set the draft up first.
void SampleOutputView::showEditorOf(OutputType type) {
    m_picker->setCurrentIndex(static_cast<int>(core::OutputTypes::allCases().indexOf(type)));
    m_language->setVisible(type == OutputType::code);
    m_format->setVisible(type == OutputType::json);
    if (type == OutputType::image) {
        m_editors->setCurrentWidget(m_images);
    } else if (type == OutputType::mixed) {
        m_editors->setCurrentWidget(m_blocks);
    } else if (isURLList(type)) {
        m_editors->setCurrentWidget(m_urlPage);
        m_urlHelp->setText(
            type == OutputType::links
                ? QStringLiteral("URLs only. Title and description metadata can be edited from the "
                                 "webapp.")
                : QStringLiteral("Grok Imagine URLs."));
        // Equal text is not set again, which leaves the box as it is, cursor and undo history
        // included.
        if (m_urlBox->text() != m_draft.text)
            m_urlBox->setText(m_draft.text);
    } else {
        // This one box serves all remaining types, so its font and placeholder are set on each
        // switch.
        m_editors->setCurrentWidget(m_textBox);
        const bool monospaced = type == OutputType::json || type == OutputType::code;
        m_textBox->setFont(theme::TextStyles::systemFont(13, QFont::Normal, monospaced));
        m_textBox->setPlaceholderText(placeholder(type));
        if (m_textBox->text() != m_draft.text)
            m_textBox->setText(m_draft.text);
    }
    // Only the shown editor counts for the card's size, so a wide hidden page never widens the
    // detail column.
    for (int i = 0; i < m_editors->count(); ++i) {
        QWidget* page = m_editors->widget(i);
        // Set for all pages on every switch, because the page shown now was Ignored while another
        // one was current.
        const QSizePolicy::Policy policy =
            page == m_editors->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
}

// When the text does not parse, the message is shown and the box keeps what was typed. On success
// the error argument is empty, which also clears a message left from an earlier try.
void SampleOutputView::formatJSON() {
    const std::optional<QString> error = m_draft.formatJSON();
    setSaveError(error);
    if (!error)
        m_textBox->setText(m_draft.text);
    // The text goes on being edited, and the editor's keys (Ctrl+S, Escape) answer from it: the
    // focus is not left on the button, nor wherever the click put it.
    m_textBox->setFocus(Qt::OtherFocusReason);
}

// The draft keeps its old contents, which no longer matter: beginEditing() loads it again from the
// prompt.
void SampleOutputView::cancelEditing() {
    m_editing = false;
    setSaveError(std::nullopt);
    refresh();
}

// Each way out emits saveFinished() and ends the saving state, except when a save is already
// running or the view was destroyed during the wait.
QCoro::Task<> SampleOutputView::save() {
    if (m_saving)
        co_return;
    setSaving(true);
    setSaveError(std::nullopt);
    // Checked before anything is sent, so a JSON text that does not parse stays in the editor with
    // its message.
    if (const std::optional<QString> invalid = m_draft.checkJSON()) {
        setSaveError(invalid);
        setSaving(false);
        emit saveFinished();
        co_return;
    }
    // Built before the wait, so the value sent is the one the draft held when the save began.
    const SampleOutputDraft::Saved saved = m_draft.buildOutputValue();
    // The view can be deleted while the coroutine is suspended. After the co_await no member may
    // be touched until this pointer has been checked.
    QPointer<SampleOutputView> self(this);
    // Named rather than braced in the call: GCC destroys a braced temporary of a co_await twice.
    // Asked when the save leaves, after the prompt's earlier changes went: they move the stamp.
    OutputEditingSession::MadeOn madeOn = [opened = QPointer<core::EditorStamp>(m_openedOn.get()),
                                           atClick = m_openedOn ? m_openedOn->saveStamp()
                                                                : m_prompt->contentUpdatedAt()] {
        // The pointer is null once the stamp is gone, either with the view or because
        // beginEditing() replaced it. The stamp read at the click then stands in.
        return opened ? opened->saveStamp() : atClick;
    };
    const std::optional<QString> error =
        co_await m_services.session.save(m_prompt, saved.type, saved.value, std::move(madeOn));
    if (!self)
        co_return;
    // An empty result means the save succeeded. With an error m_editing stays true, so the card
    // and the draft remain for another try.
    if (error) {
        setSaveError(error);
    } else {
        // Cleared before refresh(), which would otherwise keep the card open and the badge on the
        // draft's type.
        m_editing = false;
        showSavedMark();
        refresh();
    }
    setSaving(false);
    emit saveFinished();
}

// Tests the label's own hidden flag, so the answer does not depend on whether the view is on
// screen.
bool SampleOutputView::isSavedMarkShown() const {
    return !m_saved->isHidden();
}

void SampleOutputView::showSavedMark() {
    m_saved->show();
    // With the label as context object, the timer's call is dropped if the label is destroyed
    // first.
    QTimer::singleShot(kSavedMarkMs, m_saved, [label = m_saved] { label->hide(); });
}

// No message hides the line altogether, so it takes no height in the card.
void SampleOutputView::setSaveError(std::optional<QString> message) {
    m_saveError = std::move(message);
    m_error->setText(m_saveError.value_or(QString()));
    m_error->setVisible(m_saveError.has_value());
}

// The flag is what save() and both shortcuts test; the button only reflects it.
void SampleOutputView::setSaving(bool saving) {
    m_saving = saving;
    m_saveButton->setEnabled(!saving);
    m_saveButton->setText(saving ? QStringLiteral("Saving\u2026") : QStringLiteral("Save"));
}

} // namespace cadrel::app
