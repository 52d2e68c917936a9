#pragma once

#include "app/playground/PlaygroundHistoryEntry.h"

#include <QFrame>
#include <QList>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace cadrel::app {

class PlaygroundHistoryStore;

// The popup list of past Playground runs, newest first. A row click hands the run over to be
// restored, its save button to be saved as a prompt; the presenter decides and closes the popup.
// Reloads whenever "CadrelPlaygroundHistoryChanged" is posted.
class PlaygroundHistoryPopover : public QFrame {
    Q_OBJECT

public:
    PlaygroundHistoryPopover(PlaygroundHistoryStore& store, QWidget* parent = nullptr);

    const QList<PlaygroundHistoryEntry>& entries() const { return m_entries; }
    void reload();
    void remove(const QUuid& id);
    void clearAll();

signals:
    void selected(const cadrel::app::PlaygroundHistoryEntry& entry);
    void saveAsPromptRequested(const cadrel::app::PlaygroundHistoryEntry& entry);

private:
    void rebuild();
    QWidget* row(const PlaygroundHistoryEntry& entry, QWidget* parent);

    PlaygroundHistoryStore& m_store;
    QList<PlaygroundHistoryEntry> m_entries;
    QLabel* m_count = nullptr;
    QStackedWidget* m_body = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_footer = nullptr;
};

} // namespace cadrel::app
