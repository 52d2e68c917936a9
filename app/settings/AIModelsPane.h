#pragma once

#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsServices.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace cadrel::app {

// "AI Models": the user's OpenRouter key in the keyring (never shown; the editor always opens
// empty), the default model and the default temperature.
class AIModelsPane : public SettingsForm {
    Q_OBJECT
public:
    explicit AIModelsPane(SettingsServices services, QWidget* parent = nullptr);

    bool hasKey() const { return m_hasKey; }
    QLabel* keyStateLabel() const { return m_keyState; }
    QPushButton* setKeyButton() const { return m_setKey; }
    QPushButton* removeKeyButton() const { return m_removeKey; }
    QLineEdit* modelField() const { return m_model; }
    QSlider* temperatureSlider() const { return m_temperature; }
    QLabel* temperatureLabel() const { return m_temperatureLabel; }

    // Opens the key editor (window-modal, empty); its Save runs saveKey().
    QDialog* openKeyEditor();
    // Saves the typed key without surrounding whitespace; blank text does nothing. On failure the
    // stored key and the row stay as they were and the error shows.
    void saveKey(const QString& typed);
    void removeKey();

    // The slider's steps of 0.05 over 0 to 2.
    static int temperatureStep(double temperature);
    static double temperatureOfStep(int step);

private:
    void showKeyState();
    void showTemperature();

    SettingsServices m_services;
    bool m_hasKey = false;
    QLabel* m_keyIcon;
    QLabel* m_keyState;
    QPushButton* m_setKey;
    QPushButton* m_removeKey;
    QLineEdit* m_model;
    QSlider* m_temperature;
    QLabel* m_temperatureLabel;
};

} // namespace cadrel::app
