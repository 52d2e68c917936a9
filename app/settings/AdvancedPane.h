#pragma once

#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsServices.h"

class QPushButton;

namespace cadrel::app {

// "Advanced": the diagnostics file, verbose logging, and emptying the image cache and the
// remembered variable values.
class AdvancedPane : public SettingsForm {
    Q_OBJECT
public:
    explicit AdvancedPane(SettingsServices services, QWidget* parent = nullptr);

    QPushButton* exportButton() const { return m_export; }
    QPushButton* clearImagesButton() const { return m_clearImages; }
    QPushButton* clearValuesButton() const { return m_clearValues; }

    // Writes the diagnostics to `filePath`; a failure shows and is returned.
    QString exportTo(const QString& filePath);

private:
    void chooseExportFile();

    SettingsServices m_services;
    QPushButton* m_export;
    QPushButton* m_clearImages;
    QPushButton* m_clearValues;
};

} // namespace cadrel::app
