#pragma once

#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsServices.h"

class QLabel;
class QMessageBox;
class QPushButton;

namespace cadrel::app {

class SyncConflictList;

// "Sync": when the last pull ended, what waits in the outbox, the conflicts (listed, each settled
// with "Keep mine" or "Use server") and the last error; pull now, retry the pending writes, and
// reset the local cache after a confirmation.
class SyncPane : public SettingsForm {
    Q_OBJECT
public:
    explicit SyncPane(SettingsServices services, QWidget* parent = nullptr);

    QLabel* lastSyncLabel() const { return m_lastSync; }
    QLabel* pendingLabel() const { return m_pending; }
    QLabel* conflictsLabel() const { return m_conflicts; }
    QLabel* lastErrorLabel() const { return m_lastError; }
    SyncConflictList* conflictList() const { return m_conflictList; }
    QPushButton* pullButton() const { return m_pull; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* resetButton() const { return m_reset; }

    // The confirmation ("Reset" resets, "Cancel" does nothing); window-modal.
    QMessageBox* confirmReset();
    // The pending count's colour: amber from one operation on, else the secondary text colour.
    static QColor pendingColor(qint64 pending, const QPalette& palette);

private:
    void refresh();

    SettingsServices m_services;
    QLabel* m_lastSync;
    QLabel* m_pending;
    QLabel* m_conflicts;
    QLabel* m_lastError;
    SyncConflictList* m_conflictList;
    QPushButton* m_pull;
    QPushButton* m_retry;
    QPushButton* m_reset;
};

} // namespace cadrel::app
