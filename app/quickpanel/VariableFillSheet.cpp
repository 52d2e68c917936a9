#include "app/quickpanel/VariableFillSheet.h"

#include "app/quickpanel/VariableFillInputs.h"
#include "app/quickpanel/VariableFillModel.h"
#include "app/settings/AppSettings.h"
#include "core/store/CachedPrompt.h"
#include "theme/DialogReturnKey.h"
#include "theme/ElidedLabel.h"
#include "theme/KeyHintChip.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"
#include "theme/ThemeBinding.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

QLabel* label(const QString& text, qreal pointSize, QFont::Weight weight, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    l->setFont(font);
    return l;
}

} // namespace

VariableFillSheet::VariableFillSheet(const core::CachedPrompt& prompt, Services services, QWidget* parent)
    : QDialog(parent), m_services(services),
      m_model(new VariableFillModel(prompt.id(), prompt.title(), prompt.promptText(),
                                    VariableValueStore(services.defaults), this)) {
    theme::DialogReturnKey::guard(this);
    setObjectName("VariableFillSheet");
    setWindowTitle("Fill variables");
    setFixedWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(20, 16, 20, 6);
    header->setSpacing(2);
    // A caption in the tertiary tier, not a disabled control: it has to read.
    auto* kicker = label("SHEET \u00B7 ATTACHED TO WINDOW", 8.5, QFont::DemiBold, this);
    kicker->setObjectName("sheetKicker");
    header->addWidget(kicker);
    header->addWidget(label("Fill variables", 13, QFont::Bold, this));
    // One line: a title wider than the sheet ends in "…" (the tooltip has it whole).
    auto* title = new theme::ElidedLabel(m_model->displayTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(9.5);
    title->setFont(titleFont);
    title->setObjectName("sheetPromptTitle");
    header->addWidget(title);
    layout->addLayout(header);

    // Remembered values first, so the fields open filled.
    const bool remember = m_model->valueStore().isRememberEnabled();
    if (remember)
        m_model->loadRemembered();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(320);
    m_inputs = new VariableFillInputs(*m_model, {QStringLiteral("\u2026"), 8.5, 10, true}, scroll);
    m_inputs->layout()->setContentsMargins(20, 12, 20, 4);
    scroll->setWidget(m_inputs);
    m_scroll = scroll;
    layout->addWidget(scroll, 1);
    connect(m_inputs, &VariableFillInputs::textFieldSubmitted, m_model, &VariableFillModel::focusNextField);

    auto* footer = new QWidget(this);
    footer->setObjectName("sheetFooter");
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 10, 20, 10);
    footerRow->setSpacing(8);
    m_remember = new QCheckBox("Remember for this prompt", footer);
    m_remember->setChecked(remember);
    footerRow->addWidget(m_remember);
    footerRow->addStretch();
    auto* cancel = new QPushButton("Cancel", footer);
    footerRow->addWidget(cancel);
    // The label is the word and, beside it, the key that copies as a chip.
    m_copy = new QPushButton(footer);
    m_copy->setObjectName("sheetCopy");
    auto* copyRow = new QHBoxLayout(m_copy);
    // A push button sizes itself for its own text, which is empty: the label's size holds instead.
    copyRow->setSizeConstraint(QLayout::SetMinimumSize);
    copyRow->setContentsMargins(10, 4, 10, 4);
    copyRow->setSpacing(5);
    m_copyText = new QLabel(m_copy);
    m_copyText->setObjectName("sheetCopyText");
    m_copyText->setAttribute(Qt::WA_TransparentForMouseEvents);
    copyRow->addWidget(m_copyText);
    m_copyKeys = new theme::KeyHintChip(QStringLiteral("Ctrl+\u21B5"), m_copy);
    m_copyKeys->setObjectName("sheetCopyKeys");
    copyRow->addWidget(m_copyKeys);
    footerRow->addWidget(m_copy);
    layout->addWidget(footer);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &VariableFillSheet::copyFilled);
    connect(m_remember, &QCheckBox::toggled, this,
            [this](bool on) { m_services.settings.setRememberVarValues(on); });
    connect(m_model, &VariableFillModel::valuesChanged, this, &VariableFillSheet::refresh);
    // A field that grows a line makes the sheet taller, up to the scrolling limit.
    connect(m_model, &VariableFillModel::valuesChanged, this, [this] {
        if (isVisible())
            QTimer::singleShot(0, this, &VariableFillSheet::fitFields);
    });
    // The sheet's own style sheet pins its palette: it follows the application's.
    theme::ThemeBinding::bindApplication(this, [this] { applyLook(); });
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    connect(m_inputs, &VariableFillInputs::rowsAdded, this, [this](const QList<QWidget*>& widgets) {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    });
    refresh();
    m_model->focusFirstField();
    QTimer::singleShot(0, m_inputs, &VariableFillInputs::followFocusedField);
}

VariableFillSheet* VariableFillSheet::open(QWidget* parent, const core::CachedPrompt& prompt,
                                           Services services) {
    auto* sheet = new VariableFillSheet(prompt, services, parent ? parent->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->show();
    return sheet;
}

// Colours follow the light or dark appearance; rebuilt when the palette changes.
void VariableFillSheet::applyLook() {
    using namespace theme::MacDesignTokens;
    const auto css = [](const QColor& color, double alpha = -1) {
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(alpha < 0 ? color.alphaF() : alpha);
    };
    const QPalette& colors = QApplication::palette();
    setStyleSheet(
        QStringLiteral(
            "QDialog#VariableFillSheet { background: %1; }"
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
            "QLabel#variableLabel, QLabel#sheetPromptTitle { color: %6; }"
            "QLabel#sheetKicker { color: %8; }"
            "#variableField { background: rgba(128,128,128,0.06); border: 0.5px solid %2;"
            " border-radius: 6px; padding: 3px 6px; }"
            "#variableField:focus { background: %3; border: 1px solid %4; }"
            "QToolButton#variableOption { border: none; border-radius: 4px; padding: 3px 12px;"
            " background: rgba(0,0,0,0.06); color: %6; }"
            "QToolButton#variableOption:checked { background: white; color: black; border: 0.5px solid "
            "rgba(0,0,0,0.15); }"
            "QWidget#sheetFooter { border-top: 0.5px solid %2; }"
            "QPushButton#sheetCopy { background: %5; border: none; border-radius: 6px; padding: 0; }"
            "QLabel#sheetCopyText { color: white; background: transparent; font-weight: 600; }"
            // A Copy that cannot copy fades its words with its fill: white words on a faded fill still
            // read as a button that works in the dark.
            "QPushButton#sheetCopy:disabled { background: %7; }"
            "QLabel#sheetCopyText:disabled { color: %9; }")
            .arg(css(surface().resolve(colors)), css(hairline().resolve(colors)), css(indigo(), 0.1),
                 css(indigo(), 0.7), css(blueFill()), css(colors.color(QPalette::WindowText), 0.6),
                 css(blueFill(), 0.4), css(theme::SystemColors::tertiaryLabel(colors)),
                 css(Qt::white, 0.35)));
}

// As tall as the fields once styled, up to the limit; taller content scrolls.
void VariableFillSheet::showEvent(QShowEvent* event) {
    ensurePolished();
    for (QWidget* child : m_inputs->findChildren<QWidget*>())
        child->ensurePolished();
    // Laid out once at the sheet's width, so the fields wrap as they will show.
    m_inputs->adjustSize();
    m_scroll->setMinimumHeight(fieldsHeight());
    adjustSize();
    QDialog::showEvent(event);
}

int VariableFillSheet::fieldsHeight() const {
    return std::min(320, m_inputs->sizeHint().height() + 2);
}

// Only a change of the fields' height refits the sheet: the scroll area keeps the fields at its
// width, and resizing them to their own size hint at every key laid every row of a long form out
// twice, a tenth of a second a key.
void VariableFillSheet::fitFields() {
    const int height = fieldsHeight();
    if (height == m_scroll->minimumHeight())
        return;
    m_scroll->setMinimumHeight(height);
    adjustSize();
}

void VariableFillSheet::refresh() {
    const int missing = m_model->missingCount();
    m_copy->setEnabled(missing == 0);
    const QString text = m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy");
    m_copyText->setText(text);
    m_copy->setAccessibleName(text);
}

void VariableFillSheet::copyFilled() {
    if (!m_model->copyFromSheet(m_services.copier, m_remember->isChecked()))
        return;
    m_copied = true;
    refresh();
    // Bound to the sheet: a sheet closed meanwhile is not closed again.
    QTimer::singleShot(closeDelayMs, this, &QDialog::accept);
}

// Tab moves through the variables, Ctrl+Return copies and Escape closes, wherever the focus is.
bool VariableFillSheet::handleKey(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        m_model->focusNextField();
        return true;
    }
    if (isReturn && event->modifiers() == Qt::ControlModifier) {
        copyFilled();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

bool VariableFillSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void VariableFillSheet::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event))
        QDialog::keyPressEvent(event);
}

} // namespace cadrel::app
