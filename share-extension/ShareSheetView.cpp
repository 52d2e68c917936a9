/*
 * Lays out the share sheet and keeps its widgets in step with a ShareSheetModel. Typing in the
 * title, pressing Save and cancelling call into the model. The model's change signals come back to
 * the show functions, which read its state afresh instead of keeping a copy. Text, saving and
 * saved state all decide whether Save is enabled, so both showText and showSaving ask canSave().
 * Colours are set apart from this, in applyColors, which needs every widget it paints to exist.
 */
#include "share-extension/ShareSheetView.h"

#include "share-extension/ShareSheetModel.h"
#include "share-extension/SharedTextView.h"
#include "theme/Appearance.h"
#include "theme/BrandLogo.h"
#include "theme/ColorMath.h"
#include "theme/DialogReturnKey.h"
#include "theme/LongLineEdit.h"
#include "theme/SmallSpinner.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"
#include "theme/WholeLineText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

constexpr int padding = 16;
constexpr int spacing = 12;
constexpr int textBoxMaxHeight = 160;
constexpr int textBoxPadding = 8;
constexpr int textBoxRadius = 6;
// Multiplies the alpha that the fill colour already has: a fill at 0.2 becomes a box at 0.06.
constexpr qreal textBoxFillOpacity = 0.3;
constexpr int headerPixelSize = 17;  // title 2
constexpr int calloutPixelSize = 12; // callout

// A line of plain text under the text box, shown only while it has something to say.
QLabel* messageLine(const QString& name) {
    auto* line = new QLabel;
    line->setObjectName(name);
    // Left to guess, QLabel would render a message that looks like markup as rich text.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(theme::TextStyles::systemFont(calloutPixelSize));
    // A hidden widget takes no room in the layout, so an unused line leaves no gap.
    line->hide();
    return line;
}

} // namespace

ShareSheetView::ShareSheetView(ShareSheetModel* model, QWidget* parent) : QDialog(parent), m_model(model) {
    theme::DialogReturnKey::guard(this);
    setWindowTitle(QStringLiteral("Save to Cadrel"));
    setWindowIcon(theme::BrandLogo::icon());
    setFixedSize(fixedSheetSize);

    auto* header = new QLabel(QStringLiteral("Save to Cadrel"));
    header->setFont(theme::TextStyles::systemFont(headerPixelSize, QFont::Bold));

    m_title = new theme::LongLineEdit;
    theme::WholeLineText::set(m_title, m_model->title());
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    // textEdited reports only the user's edits, not text set by code, so filling the field above
    // never writes back to the model.
    connect(m_title, &QLineEdit::textEdited, m_model, &ShareSheetModel::setTitle);

    m_text = new SharedTextView;
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setFont(theme::TextStyles::systemFont(calloutPixelSize, QFont::Normal, true));
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setMargin(textBoxPadding);
    m_text->setMaximumHeight(textBoxMaxHeight);

    // Why there is nothing to save; without it a disabled Save would leave the user guessing.
    m_notice = messageLine(QStringLiteral("notice"));
    m_error = messageLine(QStringLiteral("error"));

    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_cancel, &QPushButton::clicked, m_model, &ShareSheetModel::cancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    // Creates m_save, m_saveLabel and m_spinner, which the show functions and applyColors use
    // without a null check, so it must run before them.
    buttons->addWidget(makeSaveButton());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    layout->addWidget(header);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addWidget(m_notice);
    layout->addWidget(m_error);
    // Takes up the spare height, so the buttons stay at the bottom whether or not a message line
    // shows.
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Text and problem are set by separate calls, so two signals lead to one function that reads
    // both.
    connect(m_model, &ShareSheetModel::initialTextChanged, this, &ShareSheetView::showText);
    connect(m_model, &ShareSheetModel::textProblemChanged, this, &ShareSheetView::showText);
    connect(m_model, &ShareSheetModel::savingChanged, this, &ShareSheetView::showSaving);
    connect(m_model, &ShareSheetModel::errorChanged, this, &ShareSheetView::showError);
    theme::ThemeBinding::bind(this, [this] { applyColors(); });
    // The signals tell only of later changes, so the present state is fetched once by hand.
    showText();
    showSaving();
    m_title->setFocus();
}

// Save is the default button (Return); while a save runs its label is a small indicator and
// "Saving…".
QWidget* ShareSheetView::makeSaveButton() {
    m_save = new QPushButton;
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setDefault(true);
    m_spinner = new theme::SmallSpinner(Qt::white);
    m_saveLabel = new QLabel(QStringLiteral("Save"));
    // The label lies on top of the button; without this a click on the word would land on the
    // label.
    m_saveLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* label = new QHBoxLayout(m_save);
    label->setContentsMargins(12, 0, 12, 0);
    label->setSpacing(6);
    label->addWidget(m_spinner);
    label->addWidget(m_saveLabel);
    connect(m_save, &QPushButton::clicked, this, &ShareSheetView::startSave);
    return m_save;
}

// A QCoro task starts when it is called and runs on after its Task object is dropped. Progress and
// outcome come back through savingChanged and errorChanged.
void ShareSheetView::startSave() {
    // The model outlives the sheet and finishes the request; nothing here waits for it.
    m_model->save();
}

// Sets the text only when it differs, because setText also drops the selection and scrolls to the
// top. The cheap test for shared data comes first and spares comparing a long text character by
// character.
void ShareSheetView::showText() {
    // The box shares the model's string: a shared text is never copied to be shown.
    if (!m_text->text().isSharedWith(m_model->initialText()) && m_text->text() != m_model->initialText())
        m_text->setText(m_model->initialText());
    const std::optional<QString> problem = m_model->textProblem();
    m_notice->setText(problem.value_or(QString()));
    m_notice->setVisible(problem.has_value());
    m_save->setEnabled(m_model->canSave());
}

void ShareSheetView::showSaving() {
    const bool saving = m_model->isSaving();
    m_spinner->setVisible(saving);
    m_saveLabel->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    // QPushButton sizes itself by its own text and icon, not by a layout inside it. The width is
    // 24 plus the label, and while saving also the spinner and a gap of 6; it is set again each
    // time, so it shrinks back after a failed save.
    m_save->setMinimumWidth(m_save->layout()->sizeHint().width());
    m_save->setEnabled(m_model->canSave());
}

void ShareSheetView::showError() {
    const std::optional<QString> message = m_model->error();
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

void ShareSheetView::applyColors() {
    const QColor fill = theme::SystemColors::quaternaryLabel(palette());
    QColor box = fill;
    box.setAlphaF(fill.alphaF() * textBoxFillOpacity);
    m_text->setStyleSheet(
        QStringLiteral("QAbstractScrollArea { background: %1; border: none; border-radius: %2px; }")
            .arg(theme::ColorMath::css(box))
            .arg(textBoxRadius));
    // Save is the prominent button, drawn as the application's primary buttons are: white on a flat
    // accent fill. Left to the style, the fill is a gradient lightened from the accent, which in
    // dark mode (a light accent) leaves white text on a pale fill.
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    QColor faded = accent;
    faded.setAlphaF(0.45);
    m_save->setStyleSheet(
        QStringLiteral("QPushButton#save { background: %1; border: none; border-radius: 5px; "
                       "min-height: 22px; }"
                       "QPushButton#save:pressed { background: %2; }"
                       "QPushButton#save:disabled { background: %3; }")
            .arg(theme::ColorMath::css(accent), theme::ColorMath::css(accent.darker(115)),
                 theme::ColorMath::css(faded)));
    QPalette savePalette = m_save->palette();
    QPalette labelPalette = m_saveLabel->palette();
    // The label is disabled together with its button, so white is set for the Disabled group too;
    // otherwise "Saving…" would take the greyed text colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        savePalette.setColor(group, QPalette::Button, palette().color(group, QPalette::Highlight));
        labelPalette.setColor(group, QPalette::WindowText, Qt::white);
    }
    m_save->setPalette(savePalette);
    m_saveLabel->setPalette(labelPalette);

    QPalette noticePalette = m_notice->palette();
    noticePalette.setColor(QPalette::WindowText, theme::SystemColors::secondaryLabel(palette()));
    m_notice->setPalette(noticePalette);

    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, theme::SystemColors::redText(theme::appearanceOf(palette())));
    m_error->setPalette(errorPalette);
}

// Escape and closing the window both arrive here. QDialog::reject is deliberately not called: it
// would hide the sheet, whereas a dialog still visible after this makes QDialog ignore the close
// event.
void ShareSheetView::reject() {
    m_model->cancel();
}

} // namespace cadrel::app
