#pragma once

#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsServices.h"

class QCheckBox;
class QComboBox;

namespace cadrel::app {

// "General": start at login (the XDG autostart entry), the menu bar item, where new prompts go
// and whether deleting asks first.
class GeneralPane : public SettingsForm {
    Q_OBJECT
public:
    explicit GeneralPane(SettingsServices services, QWidget* parent = nullptr);

    QCheckBox* launchAtLoginToggle() const { return m_launch; }
    QComboBox* collectionPicker() const { return m_collections; }

private:
    // Stores the choice and creates or removes the entry; when that fails, the toggle and the
    // preference go back to what they were and the error shows.
    void changeLaunchAtLogin(bool enabled);
    void reloadCollections();

    SettingsServices m_services;
    QCheckBox* m_launch;
    QComboBox* m_collections;
};

} // namespace cadrel::app
