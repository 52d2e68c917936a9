#pragma once

#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsServices.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;

namespace cadrel::app {

// "Appearance": light, dark or the system's (every window follows at once), the list density and
// the prompt body's font size with a sample.
class AppearancePane : public SettingsForm {
    Q_OBJECT
public:
    explicit AppearancePane(SettingsServices services, QWidget* parent = nullptr);

    // The mode segments, in the order system, light, dark.
    QAbstractButton* modeButton(int index) const;
    QComboBox* densityPicker() const { return m_density; }
    QSlider* fontSizeSlider() const { return m_fontSize; }
    QLabel* fontSizeLabel() const { return m_fontSizeLabel; }
    QLabel* sample() const { return m_sample; }

    // "14 pt": the size truncated toward zero; "?" for a size that is not a usable number.
    static QString sizeText(double points);

private:
    void showMode();
    void showFontSize();

    SettingsServices m_services;
    QList<QAbstractButton*> m_modes;
    QComboBox* m_density;
    QSlider* m_fontSize;
    QLabel* m_fontSizeLabel;
    QLabel* m_sample;
};

} // namespace cadrel::app
