/*
 * Builds a settings page with two sections. The key section shows whether a key exists: m_hasKey
 * is read at construction, changes after the key store reports success, and showKeyState() draws
 * the row from it. The model and temperature controls write to the settings as the user edits.
 * Temperature runs in a circle, from slider step to setting and, through the setting's change
 * signal, back to showTemperature(), which blocks the slider's signals so that the circle ends
 * there.
 */
#include "app/settings/AIModelsPane.h"

#include "app/settings/AppSettings.h"
#include "app/settings/OpenRouterKeyField.h"
#include "app/settings/OpenRouterKeyStore.h"
#include "app/settings/PreferenceGesture.h"
#include "core/openrouter/OpenRouterKey.h"
#include "theme/AppColors.h"
#include "theme/DialogReturnKey.h"
#include "theme/SymbolImage.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace cadrel::app {

AIModelsPane::AIModelsPane(SettingsServices services, QWidget* parent)
    : SettingsForm(parent), m_services(services) {
    AppSettings& settings = m_services.settings;
    // A load without a value and an empty key both count as no key. The pane keeps this yes or no,
    // not the key's text.
    m_hasKey = !m_services.openRouterKey.load().value_or(QString()).isEmpty();

    QFormLayout* openRouter = addSection("OpenRouter");
    auto* keyRow = new QWidget(this);
    auto* row = new QHBoxLayout(keyRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_keyIcon = new QLabel(keyRow);
    m_keyState = plainLabel({}, keyRow);
    m_setKey = new QPushButton(keyRow);
    m_removeKey = new QPushButton("Remove", keyRow);
    row->addWidget(m_keyIcon);
    row->addWidget(m_keyState);
    row->addStretch(1);
    row->addWidget(m_setKey);
    row->addWidget(m_removeKey);
    connect(m_setKey, &QPushButton::clicked, this, &AIModelsPane::openKeyEditor);
    connect(m_removeKey, &QPushButton::clicked, this, &AIModelsPane::removeKey);
    openRouter->addRow(keyRow);
    addCaption(openRouter, "Stored locally in your keyring. Never sent to Cadrel servers.");
    // The icon's colour is baked into its pixmap, so the row is bound to the theme instead of
    // being drawn just once.
    theme::ThemeBinding::bind(keyRow, [this] { showKeyState(); });

    QFormLayout* defaults = addSection("Defaults");
    m_model = new QLineEdit(settings.aiDefaultModel(), this);
    m_model->setPlaceholderText("openai/gpt-4o-mini");
    // textEdited fires for the user's edits but not for setText(), so filling the field from code
    // saves nothing.
    connect(m_model, &QLineEdit::textEdited, &settings, &AppSettings::setAiDefaultModel);
    // A key held down (Backspace clearing the name) is saved once, when it is let go.
    PreferenceGesture::watch(m_model, m_services.defaults);
    defaults->addRow("Default model", m_model);
    auto* temperatureRow = new QWidget(this);
    auto* temperature = new QHBoxLayout(temperatureRow);
    temperature->setContentsMargins(0, 0, 0, 0);
    m_temperature = new QSlider(Qt::Horizontal, temperatureRow);
    // The top step is 2.0 / 0.05 = 40.
    m_temperature->setRange(0, temperatureStep(2.0));
    // Qt's default page step of 10 would jump by 0.5; this moves by 0.05.
    m_temperature->setPageStep(1);
    m_temperatureLabel = plainLabel({}, temperatureRow);
    m_temperatureLabel->setFont(theme::TextStyles::systemFont(11, QFont::Normal, true));
    // A fixed width keeps the slider from changing length as the number changes.
    m_temperatureLabel->setFixedWidth(40);
    m_temperatureLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSecondary(m_temperatureLabel);
    temperature->addWidget(m_temperature, 1);
    temperature->addWidget(m_temperatureLabel);
    connect(m_temperature, &QSlider::valueChanged, &settings,
            [&settings](int step) { settings.setAiDefaultTemperature(temperatureOfStep(step)); });
    PreferenceGesture::watch(m_temperature, m_services.defaults);
    connect(&settings, &AppSettings::aiDefaultTemperatureChanged, this, &AIModelsPane::showTemperature);
    defaults->addRow("Default temperature", temperatureRow);
    showTemperature();
}

int AIModelsPane::temperatureStep(double temperature) {
    // Infinity ends here as well as NaN, so it gives step 0 and is not clamped to 2.0.
    if (!std::isfinite(temperature))
        return 0;
    // Division can land just below a whole number, so the result is rounded, not cut off. 0.72
    // gives 14.4 and so step 14; 3.5 is clamped to 2.0 and gives 40.
    return int(std::lround(std::clamp(temperature, 0.0, 2.0) / 0.05));
}

double AIModelsPane::temperatureOfStep(int step) {
    // Whole hundredths, so 14 steps store 0.7 and not 0.7000000000000001.
    return std::round(step * 5.0) / 100.0;
}

// The dialog deletes itself on closing, so the returned pointer is good only while it is open.
QDialog* AIModelsPane::openKeyEditor() {
    auto* editor = new QDialog(this);
    theme::DialogReturnKey::guard(editor);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    editor->setWindowTitle("OpenRouter API Key");
    auto* column = new QVBoxLayout(editor);
    auto* title = plainLabel("OpenRouter API Key", editor);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* field = new OpenRouterKeyField(editor); // always empty: the stored key is never shown
    field->setMinimumWidth(280);
    column->addWidget(field);
    auto* buttons = new QDialogButtonBox(editor);
    buttons->addButton("Save", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, editor, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, editor, &QDialog::reject);
    // The dialog's deletion is deferred to the event loop, so its field can still be read in this
    // slot. Cancel emits rejected instead and saves nothing.
    connect(editor, &QDialog::accepted, this, [this, field] { saveKey(field->text()); });
    // Returns at once without waiting for the user, which is why saving hangs on the accepted
    // signal.
    editor->open();
    return editor;
}

void AIModelsPane::saveKey(const QString& typed) {
    const QString key = OpenRouterKeyStore::trimmed(typed);
    if (key.isEmpty())
        return;
    // An empty string means success. It is passed to showError() before the check, so the form
    // receives both outcomes.
    const QString error = m_services.openRouterKey.save(key);
    showError(error);
    if (!error.isEmpty())
        return;
    // Reached after a successful write, so a failed save leaves both the held key and m_hasKey
    // alone.
    m_services.heldOpenRouterKey.refresh();
    m_hasKey = true;
    showKeyState();
}

// Follows the same order as saveKey(): on failure m_hasKey stays true and the Remove button
// remains.
void AIModelsPane::removeKey() {
    const QString error = m_services.openRouterKey.remove();
    showError(error);
    if (!error.isEmpty())
        return;
    m_services.heldOpenRouterKey.refresh();
    m_hasKey = false;
    showKeyState();
}

void AIModelsPane::showKeyState() {
    const QString symbol = m_hasKey ? QStringLiteral("key.fill") : QStringLiteral("key");
    const QColor color =
        m_hasKey ? theme::AppColors::green().resolve(palette()) : palette().color(QPalette::PlaceholderText);
    // The pixmap is made for the screen's pixel ratio so that 16 points stay sharp on a scaled
    // display.
    m_keyIcon->setPixmap(
        theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), 16, color, devicePixelRatioF()));
    m_keyState->setText(m_hasKey ? QStringLiteral("Key stored in keyring") : QStringLiteral("No key set"));
    m_setKey->setText(m_hasKey ? QString::fromUtf8("Replace\u2026") : QString::fromUtf8("Set Key\u2026"));
    m_removeKey->setVisible(m_hasKey);
}

void AIModelsPane::showTemperature() {
    const double value = m_services.settings.aiDefaultTemperature();
    m_temperatureLabel->setText(QString::asprintf("%.2f", value));
    // A stored 0.72 shows as "0.72" in the label while the slider sits at step 14. Unblocked,
    // moving the slider there would emit valueChanged and overwrite the setting with 0.7.
    const QSignalBlocker blocker(m_temperature);
    m_temperature->setValue(temperatureStep(value));
}

} // namespace cadrel::app
