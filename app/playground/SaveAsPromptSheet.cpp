/*
 * Shows one run and saves it through SaveRunAsPrompt, which holds the title, the output type and
 * the state of the save. Edits to the title and type go straight into that object. Its changed
 * signal leads to refresh, which redraws the save button and the message line, and its saved
 * signal accepts the dialog. The run's messages, response and image count are read from its entry
 * once, while the sheet is being built.
 */
#include "app/playground/SaveAsPromptSheet.h"
#include "app/common/PopupKeyGuard.h"
#include "app/common/ScrollIntoView.h"
#include "app/outputs/AutoHeightTextView.h"

#include "app/playground/PlaygroundIcons.h"
#include "app/playground/PlaygroundModel.h"
#include "app/playground/PlaygroundWidgets.h"
#include "app/playground/SaveRunAsPrompt.h"
#include "theme/DialogReturnKey.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongLineEdit.h"
#include "theme/LongTextEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/TextStyles.h"
#include "theme/WholeLineText.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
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

// How many lines of a long message or answer its box shows at a time.
constexpr int kLongTextLines = 12;

} // namespace

// The constructor reads the save object directly, so it must be alive here. Handlers that run
// later test m_saveRun first and do nothing when it is null.
SaveAsPromptSheet::SaveAsPromptSheet(SaveRunAsPrompt& save, QWidget* parent)
    : QDialog(parent), m_saveRun(&save) {
    theme::DialogReturnKey::guard(this);
    setObjectName(QStringLiteral("SaveAsPromptSheet"));
    setWindowTitle(QStringLiteral("Save as Prompt"));
    setFixedWidth(540);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 10, 16, 10);
    header->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setPixmap(PlaygroundIcons::tinted(QStringLiteral("tray.and.arrow.down.fill"), 12, Tokens::blue()));
    header->addWidget(icon);
    header->addWidget(plainLabel(QStringLiteral("Save as Prompt"), systemFont(14, QFont::DemiBold), this));
    header->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeSheet"));
    close->setAutoRaise(true);
    close->setFixedSize(24, 24);
    close->setIcon(PlaygroundIcons::secondary(QStringLiteral("xmark"), this));
    close->setIconSize(QSize(11, 11));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The same 480 caps the minimum height set further down, and the two have to agree. Content
    // 300 pixels high gives a minimum of 300; content 900 high gives 480 for both, and the rest
    // scrolls.
    scroll->setMaximumHeight(480);
    auto* content = new QWidget(scroll);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(16);
    QLabel* intro = plainLabel(
        QStringLiteral(
            "This will create a new prompt in your library, with the response saved as a sample output."),
        systemFont(12), content);
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    body->addWidget(intro);

    const PlaygroundHistoryEntry& entry = save.entry();
    auto* titleBlock = new QVBoxLayout();
    titleBlock->setSpacing(6);
    titleBlock->addWidget(caption(QStringLiteral("TITLE"), content));
    m_title = new theme::LongLineEdit(content);
    // Filled before textChanged is connected, so putting in the initial title does not write it
    // back to the save object.
    theme::WholeLineText::set(m_title, save.title());
    m_title->setObjectName(QStringLiteral("promptTitle"));
    m_title->setPlaceholderText(QStringLiteral("Untitled prompt"));
    m_title->setFont(systemFont(13));
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_saveRun)
            m_saveRun->setTitle(text);
    });
    titleBlock->addWidget(m_title);
    body->addLayout(titleBlock);

    auto* typeBlock = new QVBoxLayout();
    typeBlock->setSpacing(6);
    typeBlock->addWidget(caption(QStringLiteral("OUTPUT TYPE"), content));
    m_outputType = new QComboBox(content);
    m_outputType->setObjectName(QStringLiteral("outputType"));
    m_outputType->setAccessibleName(QStringLiteral("Output type"));
    // Items go in the order of allCases, so a row number is also an index into that list. Both the
    // initial selection and the change handler below rely on this.
    for (core::OutputType type : core::OutputTypes::allCases())
        m_outputType->addItem(core::OutputTypes::emoji(type) + u' ' + core::OutputTypes::label(type),
                              core::OutputTypes::rawValue(type));
    m_outputType->setCurrentIndex(int(core::OutputTypes::allCases().indexOf(save.outputType())));
    // Connected after the initial selection, which therefore does not count as the user's choice.
    // The handler skips index -1, which a combo box reports when no item is current and which
    // would be out of range for at().
    connect(m_outputType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_saveRun && index >= 0)
            m_saveRun->setOutputType(core::OutputTypes::allCases().at(index));
    });
    typeBlock->addWidget(m_outputType, 0, Qt::AlignLeft);
    body->addLayout(typeBlock);

    body->addWidget(section(QStringLiteral("PROMPT (FROM USER MESSAGE)"), entry.userMessage, false));
    // A blank system message gets no section. The response below is tested only for being empty,
    // so one made of spaces alone is still shown.
    if (!PlaygroundModel::isBlank(entry.systemMessage))
        body->addWidget(
            section(QStringLiteral("DESCRIPTION (FROM SYSTEM MESSAGE)"), entry.systemMessage, false));
    if (!entry.responseText.isEmpty())
        body->addWidget(section(QStringLiteral("RESPONSE (SAVED AS OUTPUT)"), entry.responseText, true));
    if (!entry.images.isEmpty()) {
        const qsizetype count = entry.images.size();
        QLabel* note = plainLabel(QStringLiteral("%1 image%2 will be saved with the prompt.")
                                      .arg(count)
                                      .arg(count == 1 ? QString() : QStringLiteral("s")),
                                  systemFont(11), content);
        note->setForegroundRole(QPalette::PlaceholderText);
        body->addWidget(note);
    }
    // One label serves both errors and notes. It starts empty, and the refresh at the end of the
    // constructor decides whether it is visible.
    m_error = plainLabel(QString(), systemFont(12), content);
    m_error->setObjectName(QStringLiteral("saveError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    body->addWidget(m_error);
    body->addStretch(1);
    // The content's layout is complete by this point, because its size hint is read right after to
    // choose the opening height. Widgets added later would not be counted in it.
    scroll->setWidget(content);
    // The sheet opens tall enough for its content, up to the scroll area's limit.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 480));
    column->addWidget(scroll, 1);
    column->addWidget(divider(this));

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(16, 10, 16, 10);
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelSave"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("savePrompt"));
    m_save->setMinimumHeight(30);
    connect(m_save, &QPushButton::clicked, this, &SaveAsPromptSheet::startSave);
    footer->addWidget(m_save);
    column->addLayout(footer);

    // Qt has separate key codes for Return and the keypad's Enter, so each needs its own shortcut.
    // They call startSave rather than clicking the button, so they also fire while the button is
    // disabled.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &SaveAsPromptSheet::startSave);
    PopupKeyGuard::install();
    connect(&save, &SaveRunAsPrompt::changed, this, &SaveAsPromptSheet::refresh);
    connect(&save, &SaveRunAsPrompt::saved, this, &QDialog::accept);
    // Gives the button its first label, colour and enabled state and settles the message line. It
    // has to come after m_save and m_error are created, since refresh uses both without a null
    // test.
    refresh();
}

// Builds a titled box around one text of the run. The block is returned without a parent; the
// caller's layout gives it one when it is added, and that parent then owns it.
QWidget* SaveAsPromptSheet::section(const QString& title, const QString& text, bool monospaced) {
    auto* block = new QWidget();
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption(title, block));
    // A run's answer may be a megabyte on one line.
    auto* box = new QFrame(block);
    box->setObjectName(QStringLiteral("sectionBox"));
    // The object name in the selector limits the background and border to this frame; a rule
    // without it would also reach the widgets inside. The hairline colour is resolved once, when
    // the section is built.
    box->setStyleSheet(
        QStringLiteral("QFrame#sectionBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(css(withAlpha(QColor(128, 128, 128), 0.06)), css(Tokens::hairline().resolve(this))));
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(9, 9, 9, 9);
    // The size counts UTF-16 units, and a text exactly at the limit still takes the box that grows
    // with its content.
    if (text.size() > theme::LongLineBreaks::kLongestPiece) {
        // A box as tall as a long text would be laid out whole to be measured, and a megabyte takes
        // long on the window's thread: such a text is shown in a box of a few lines that scrolls,
        // whose layout covers only the lines in view.
        auto* view = new theme::LongTextEdit(box);
        view->setObjectName(QStringLiteral("sectionText"));
        view->setReadOnly(true);
        view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        view->setFont(systemFont(12, QFont::Normal, monospaced));
        view->setFrameShape(QFrame::NoFrame);
        view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->document()->setDocumentMargin(0);
        // The font has to be set before this, as the height comes from its metrics: with a line
        // spacing of 15 pixels, 12 lines and 4 spare pixels make 184. The zero document margin
        // above keeps those pixels for the text.
        view->setFixedHeight(QFontMetrics(view->font()).lineSpacing() * kLongTextLines + 4);
        view->setText(text);
        inside->addWidget(view);
    } else {
        auto* view = new AutoHeightTextView(box);
        view->setObjectName(QStringLiteral("sectionText"));
        view->setFont(systemFont(12, QFont::Normal, monospaced));
        view->showPlainText(text);
        inside->addWidget(view);
    }
    column->addWidget(box);
    return block;
}

// The button and both shortcuts end here. The tests repeat what the button's enabled state says
// because the shortcuts do not go through the button, and a second press during a save is ignored
// instead of starting another.
void SaveAsPromptSheet::startSave() {
    if (m_saveRun && m_saveRun->canSave() && !m_saveRun->isSaving())
        m_saveRun->save();
}

// Brings the button and the message line in step with the save object. It only reads that object,
// so it can run on every change without setting off another.
void SaveAsPromptSheet::refresh() {
    if (!m_saveRun)
        return;
    const bool canSave = m_saveRun->canSave();
    m_save->setText(m_saveRun->saveLabel());
    m_save->setEnabled(canSave && !m_saveRun->isSaving());
    // The colour depends on canSave alone, while the enabled state also depends on isSaving. If
    // canSave still holds during a save, the button is disabled but keeps its full colour; when
    // saving is not possible, alpha 102 of 255 fades it to 40 percent.
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                       " padding: 0 14px; font-weight: 600; }")
            .arg(QColor(Tokens::blueFill().red(), Tokens::blueFill().green(), Tokens::blueFill().blue(),
                        canSave ? 255 : 102)
                     .name(QColor::HexArgb)));
    const std::optional<QString> error = m_saveRun->error();
    // An error takes precedence over a note, and with neither the label is emptied and hidden.
    const std::optional<QString> shown = error ? error : m_saveRun->note();
    // Worked out before the label changes, since it compares the new message with the old text. A
    // message already on show is not news, so a later change, such as typing in the title, does
    // not scroll the sheet back to it. isHidden looks at the label's own state, whereas isVisible
    // would also be false while the dialog is not yet open.
    const bool news = shown && (m_error->isHidden() || m_error->text() != *shown);
    m_error->setText(shown.value_or(QString()));
    // A note clears the style sheet, otherwise it would keep the red of an earlier error.
    m_error->setStyleSheet(error ? QStringLiteral("color: #ff3b30;") : QString());
    m_error->setVisible(shown.has_value());
    // Scrolling waits until the label has its text and is visible, so that it has a place in the
    // layout to scroll to.
    if (news)
        scrollIntoView(m_error);
}

} // namespace cadrel::app
