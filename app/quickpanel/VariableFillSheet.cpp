#include "app/quickpanel/VariableFillSheet.h"

#include "app/quickpanel/VariableFillInputs.h"
#include "app/quickpanel/VariableFillModel.h"
#include "app/settings/AppSettings.h"
#include "core/store/CachedPrompt.h"
#include "theme/MacDesignTokens.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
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
    setObjectName("VariableFillSheet");
    setWindowTitle("Fill variables");
    setFixedWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(20, 16, 20, 6);
    header->setSpacing(2);
    auto* kicker = label("SHEET \u00B7 ATTACHED TO WINDOW", 8.5, QFont::DemiBold, this);
    kicker->setEnabled(false);
    header->addWidget(kicker);
    header->addWidget(label("Fill variables", 13, QFont::Bold, this));
    auto* title = label(m_model->displayTitle(), 9.5, QFont::Normal, this);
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
    m_inputs = new VariableFillInputs(*m_model, {QStringLiteral("\u2026"), 8.5, 10}, scroll);
    m_inputs->layout()->setContentsMargins(20, 12, 20, 4);
    scroll->setWidget(m_inputs);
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
    cancel->setAutoDefault(false);
    footerRow->addWidget(cancel);
    m_copy = new QPushButton(footer);
    m_copy->setObjectName("sheetCopy");
    m_copy->setAutoDefault(false);
    m_copy->setStyleSheet(
        QStringLiteral("QPushButton#sheetCopy { background: %1; color: white; border: none;"
                       " border-radius: 6px; padding: 4px 10px; font-weight: 600; }"
                       "QPushButton#sheetCopy:disabled { background: rgba(10,132,255,0.5); }")
            .arg(theme::MacDesignTokens::blue().name()));
    footerRow->addWidget(m_copy);
    layout->addWidget(footer);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &VariableFillSheet::copyFilled);
    auto* copyShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(copyShortcut, &QShortcut::activated, this, &VariableFillSheet::copyFilled);
    connect(m_remember, &QCheckBox::toggled, this,
            [this](bool on) { m_services.settings.setRememberVarValues(on); });
    connect(m_model, &VariableFillModel::valuesChanged, this, &VariableFillSheet::refresh);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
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

void VariableFillSheet::refresh() {
    const int missing = m_model->missingCount();
    m_copy->setEnabled(missing == 0);
    m_copy->setText(QString(m_copied ? "Copied" : "Copy") + QStringLiteral("   Ctrl+\u21B5"));
}

void VariableFillSheet::copyFilled() {
    if (!m_model->copyFromSheet(m_services.copier, m_remember->isChecked()))
        return;
    m_copied = true;
    refresh();
    // Bound to the sheet: a sheet closed meanwhile is not closed again.
    QTimer::singleShot(closeDelayMs, this, &QDialog::accept);
}

bool VariableFillSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            m_model->focusNextField();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void VariableFillSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace cadrel::app
