#pragma once

#include <QObject>

#include <optional>

namespace cadrel::core {
class LocalWrites;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;

// Files the prompts the user creates (the editor, Create with AI, a drafted prompt, the
// Playground's Save as Prompt) in the collection "New prompts go to" names, through the outbox.
// Owned by the root; windows that show collection members follow `filed`.
class NewPromptFiling : public QObject {
    Q_OBJECT

public:
    NewPromptFiling(AppSettings& settings, core::LocalWrites& writes, QObject* parent = nullptr);

    // The collection the prompt was queued for; nothing when none is chosen, the chosen one is no
    // longer a live collection, or it has not reached the service yet (its id is provisional).
    std::optional<qint64> file(qint64 promptId);

signals:
    void filed(qint64 collectionId, qint64 promptId);

private:
    AppSettings& m_settings;
    core::LocalWrites& m_writes;
};

} // namespace cadrel::app
