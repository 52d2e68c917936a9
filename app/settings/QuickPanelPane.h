#pragma once

#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsServices.h"

class QAbstractButton;
class QCheckBox;
class QKeySequenceEdit;
class QPushButton;

namespace cadrel::app {

// "Quick Panel": the global shortcut (recorded chords are grabbed at once), what happens after a
// copy, remembered variable values and the recent prompts of an empty search.
class QuickPanelPane : public SettingsForm {
    Q_OBJECT
public:
    explicit QuickPanelPane(SettingsServices services, QWidget* parent = nullptr);
    ~QuickPanelPane() override;

    QKeySequenceEdit* shortcutRecorder() const { return m_recorder; }
    // The after-copy choices, in CopyBehavior order.
    QAbstractButton* copyBehaviorButton(int index) const;
    QPushButton* clearValuesButton() const { return m_clearValues; }

    // Stores and grabs the chord; on failure the previous chord stays and the error shows.
    void recordShortcut(const QKeySequence& chord);

private:
    SettingsServices m_services;
    QKeySequenceEdit* m_recorder;
    QList<QAbstractButton*> m_copyBehaviors;
    QPushButton* m_clearValues;
};

} // namespace cadrel::app
