/*
 * Builds the form for a new prompt and runs its draft in a coroutine that does not depend on the
 * sheet. Edits to the goal update the Generate button; pressing it, or the shortcut, copies the
 * fields into a request body and hands run() weak pointers to the sheet and the receiver. The
 * output type is the one input that stays shared, so a later pick still reaches the created
 * prompt. On success the callback gets the id before the sheet closes; on failure the message
 * appears in the form and Generate unlocks.
 */
#include "app/ai/CreateWithAISheet.h"
#include "app/common/PopupKeyGuard.h"
#include "app/common/ScrollIntoView.h"

#include "app/ai/AIResultViews.h"
#include "app/ai/AIRunButton.h"
#include "app/ai/AIStyle.h"
#include "app/ai/AITextArea.h"
#include "app/ai/AIToolStyle.h"
#include "theme/DialogReturnKey.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongLineEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

QWidget* hairline(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("hairline"));
    // Asks Qt to paint the background that a style sheet gives this plain widget; the object name
    // is what a selector can match.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setFixedHeight(1);
    return line;
}

} // namespace

CreateWithAISheet::CreateWithAISheet(AIServices services, QObject* receiver, OnPromptCreated onPromptCreated,
                                     QWidget* parent)
    : QDialog(parent), m_services(services), m_receiver(receiver),
      m_onPromptCreated(std::move(onPromptCreated)),
      m_outputType(std::make_shared<core::OutputType>(core::OutputType::markdown)) {
    theme::DialogReturnKey::guard(this);
    setWindowTitle(tr("Create with AI"));
    setFixedWidth(540);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(card);
    AIToolStyle::follow(this, card);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader(card));
    layout->addWidget(hairline(card));
    // The form alone has a stretch factor, so it takes the spare height while header and footer
    // keep theirs.
    layout->addWidget(buildForm(card), 1);
    layout->addWidget(hairline(card));
    layout->addWidget(buildFooter(card));

    PopupKeyGuard::install();
    // Return and the keypad's Enter are different keys in Qt, so each has its own shortcut.
    // Neither goes through the button's enabled state, which is why generate() checks the goal and
    // the running flag itself.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &CreateWithAISheet::generate);
    // Needs both the goal field and the Generate button, so it must follow buildForm() and
    // buildFooter(). It gives the button its dimmed, disabled look for the empty goal.
    updateGenerate();
}

QWidget* CreateWithAISheet::buildHeader(QWidget* card) {
    auto* header = new QWidget(card);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(6);
    row->addWidget(
        AIStyle::symbolLabel(QStringLiteral("sparkles"), theme::MacDesignTokens::indigo(), 13, header));
    row->addWidget(AIResultViews::plainLabel(tr("Create with AI"),
                                             theme::TextStyles::systemFont(14, QFont::DemiBold), header));
    row->addStretch(1);
    m_close = new QPushButton(header);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setFixedSize(24, 24);
    m_close->setToolTip(tr("Close"));
    m_close->setIconSize(QSize(11, 11));
    theme::ThemeBinding::bind(header, [this, header] {
        const QColor secondary = theme::SystemColors::secondaryLabel(header->palette());
        m_close->setIcon(QIcon(theme::SymbolImage::tinted(theme::SymbolImage::icon(QStringLiteral("xmark")),
                                                          11, secondary, header->devicePixelRatioF())));
    });
    // Escape reaches the dialog's reject as well.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_close);
    return header;
}

// Adding the input to this layout makes the column its parent, whatever parent it was created
// with.
QWidget* CreateWithAISheet::field(const QString& label, QWidget* input, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* title = AIResultViews::plainLabel(label.toUpper(), column->font(), column);
    title->setObjectName(QStringLiteral("fieldLabel"));
    layout->addWidget(title);
    layout->addWidget(input);
    return column;
}

AITextArea* CreateWithAISheet::multiLineField(const QString& placeholder, int minimumHeight,
                                              QWidget* parent) {
    // Three to ten lines, never below the designed height.
    auto* input = new AITextArea(3, 10, minimumHeight, parent);
    input->setObjectName(QStringLiteral("field"));
    input->setPlaceholderText(placeholder);
    input->setFont(theme::TextStyles::systemFont(13));
    return input;
}

QWidget* CreateWithAISheet::buildForm(QWidget* card) {
    auto* scroll = new QScrollArea(card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(540);
    auto* form = new QWidget(scroll);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    QLabel* intro =
        AIResultViews::secondaryLabel(tr("Describe what you need and AI will draft a prompt for you."),
                                      theme::TextStyles::systemFont(12), form);
    layout->addWidget(intro);
    m_goal = multiLineField(tr("What do you want this prompt to accomplish?"), 84, form);
    layout->addWidget(field(tr("Goal"), m_goal, form));

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_audience = new theme::LongLineEdit(form);
    m_audience->setObjectName(QStringLiteral("field"));
    m_audience->setPlaceholderText(tr("e.g. PMs, engineers"));
    m_tone = new theme::LongLineEdit(form);
    m_tone->setObjectName(QStringLiteral("field"));
    m_tone->setPlaceholderText(tr("e.g. concise, formal"));
    m_outputTypePicker = new QComboBox(form);
    m_outputTypePicker->setAccessibleName(tr("Output type"));
    // Items are added in allCases() order without sorting, so a row's index is also its position
    // in that list. The initial selection and the change handler both rely on this.
    for (core::OutputType type : core::OutputTypes::allCases())
        m_outputTypePicker->addItem(core::OutputTypes::emoji(type) + u' ' + core::OutputTypes::label(type),
                                    core::OutputTypes::rawValue(type));
    m_outputTypePicker->setCurrentIndex(int(core::OutputTypes::allCases().indexOf(*m_outputType)));
    // Connected after the items and the initial selection are in place. Adding the first item to
    // an empty combo box selects row 0 and signals it, which would overwrite the markdown default
    // with the first case.
    connect(m_outputTypePicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Qt reports -1 when nothing is selected; the last valid choice is then kept.
        if (index >= 0)
            *m_outputType = core::OutputTypes::allCases().at(index);
    });
    // Equal stretch shares the row out: 540 less two 20 pixel margins and two 12 pixel gaps leaves
    // 476, about 158 for each column if their minimum widths allow it and no scroll bar takes
    // space.
    row->addWidget(field(tr("Audience"), m_audience, form), 1, Qt::AlignTop);
    row->addWidget(field(tr("Tone"), m_tone, form), 1, Qt::AlignTop);
    row->addWidget(field(tr("Output type"), m_outputTypePicker, form), 1, Qt::AlignTop);
    layout->addLayout(row);

    m_context = multiLineField(tr("Background details the model should know"), 60, form);
    layout->addWidget(field(tr("Context"), m_context, form));
    m_constraints = multiLineField(tr("Must-have rules, limits, style requirements, etc."), 60, form);
    layout->addWidget(field(tr("Constraints"), m_constraints, form));

    m_errorLabel = AIResultViews::plainLabel(QString(), theme::TextStyles::systemFont(12), form);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A hidden widget takes no room in the layout, so the form has no gap here until there is a
    // message.
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);
    layout->addStretch(1);

    connect(m_goal, &QPlainTextEdit::textChanged, this, &CreateWithAISheet::updateGenerate);
    // The form's layout has to be set before the form is handed over, and its rows complete before
    // its size hint is read below. A hint of 480 gives a minimum height of 480; one of 700 is
    // capped at 540, the maximum set above, and the rest scrolls.
    scroll->setWidget(form);
    // The whole form shows without scrolling where the screen allows it.
    scroll->setMinimumHeight(std::min(form->sizeHint().height(), 540));
    return scroll;
}

QWidget* CreateWithAISheet::buildFooter(QWidget* card) {
    auto* footer = new QWidget(card);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 10);
    row->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), footer);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_cancel);
    m_generate = new AIRunButton(tr("Generate Draft"), tr("Generating\u2026"), footer);
    m_generate->setObjectName(QStringLiteral("generate"));
    // The button owns the effect. generateOpacity() and updateGenerate() cast it back unchecked,
    // so it must be set before either runs and must not be replaced by another kind of effect.
    m_generate->setGraphicsEffect(new QGraphicsOpacityEffect(m_generate));
    connect(m_generate, &QPushButton::clicked, this, &CreateWithAISheet::generate);
    row->addWidget(m_generate);
    return footer;
}

// Focus goes to the goal at every show event, after the base class has handled it.
void CreateWithAISheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_goal->setFocus(Qt::OtherFocusReason);
}

qreal CreateWithAISheet::generateOpacity() const {
    return static_cast<QGraphicsOpacityEffect*>(m_generate->graphicsEffect())->opacity();
}

void CreateWithAISheet::updateGenerate() {
    const bool can = CreateWithAIDraft::canGenerate(m_goal->text());
    static_cast<QGraphicsOpacityEffect*>(m_generate->graphicsEffect())->setOpacity(can ? 1.0 : 0.4);
    m_generate->setEnabled(can && !m_generating);
}

// Filled by position, so the order must match the members of Brief. Five of the six are strings,
// and the compiler would not notice two of them swapped.
CreateWithAIDraft::Brief CreateWithAISheet::brief() const {
    return {m_goal->text(), m_audience->text(), m_tone->text(),
            *m_outputType,  m_context->text(),  m_constraints->text()};
}

void CreateWithAISheet::setGenerating(bool generating) {
    // Set before updateGenerate(), which reads the flag to decide whether the button is enabled.
    m_generating = generating;
    m_generate->setLoading(generating);
    updateGenerate();
}

// No value clears and hides the line, but an empty string still counts as an error and leaves the
// label visible. The stored error keeps the message as received; only the label gets the text
// adapted for display.
void CreateWithAISheet::setError(std::optional<QString> error) {
    m_error = std::move(error);
    m_errorLabel->setText(theme::LongLineBreaks::shownInLabel(m_error.value_or(QString())));
    m_errorLabel->setVisible(m_error.has_value());
    // The message sits under the last field; the Generate button the user pressed is in the footer.
    if (m_error)
        scrollIntoView(m_errorLabel);
}

void CreateWithAISheet::generate() {
    if (!CreateWithAIDraft::canGenerate(m_goal->text()) || m_generating)
        return;
    // Must come before run(): a QCoro task starts at once, on this call, and its own
    // setGenerating(false) has to be the later of the two.
    setGenerating(true);
    setError(std::nullopt);
    // The body is a snapshot taken now. If markdown is picked here and another type before the
    // answer comes, the service drafts for markdown but the prompt is created with the other type.
    // The returned task is dropped, and the coroutine runs on without an owner.
    run(this, m_services, CreateWithAIDraft::requestBody(brief()), m_outputType, m_receiver,
        m_onPromptCreated);
}

// Static and holding only long-lived services and guards, so it finishes after the sheet has gone.
QCoro::Task<> CreateWithAISheet::run(QPointer<CreateWithAISheet> sheet, AIServices services,
                                     QJsonObject requestBody, std::shared_ptr<core::OutputType> outputType,
                                     QPointer<QObject> receiver, OnPromptCreated onPromptCreated) {
    // The copied shared pointer keeps the choice alive after the sheet is destroyed; the last type
    // picked then still applies.
    std::function<core::OutputType()> pickedType = [outputType] { return *outputType; };
    QCoro::Task<AIToolRun::Outcome<qint64>> drafting =
        CreateWithAIDraft::generate(services, std::move(requestBody), std::move(pickedType));
    // The sheet and the receiver may be destroyed during this wait. Their QPointers then turn
    // null, so each is tested afterwards before use.
    const AIToolRun::Outcome<qint64> outcome = co_await std::move(drafting);
    if (const qint64* id = std::get_if<0>(&outcome)) {
        // The receiver only gates the call and is not passed on. This does not depend on the
        // sheet, so a prompt finished after closing is still reported.
        if (receiver && onPromptCreated)
            onPromptCreated(*id);
        // Tested after the callback, which could itself have destroyed the sheet.
        if (sheet) {
            // Closes first, so Generate is still locked while the sheet goes away.
            sheet->accept();
            sheet->setGenerating(false);
        }
        co_return;
    }
    if (!sheet)
        co_return;
    // Error and button are settled before the signal, so a listener sees the message in place and
    // may call generate() again straight away.
    sheet->setError(std::get<1>(outcome));
    sheet->setGenerating(false);
    emit sheet->generationFailed();
}

} // namespace cadrel::app
