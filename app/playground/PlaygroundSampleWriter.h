#pragma once

#include <QString>

#include <functional>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

// Writes a run's response as a library prompt's sample output, local first: the cached prompt's
// change and its outbox update are stored in one transaction, then the outbox is asked to drain.
class PlaygroundSampleWriter {
public:
    enum class Outcome { saved, promptMissing, failed };

    PlaygroundSampleWriter(core::LibraryStore& store, std::function<void()> requestDrain);

    // The response text as the prompt's sample; images are never part of a sample.
    Outcome saveSample(qint64 promptID, const QString& responseText);

    // The text stored in the cache: one JSON string value.
    static QString outputJSON(const QString& responseText);

private:
    core::LibraryStore& m_store;
    std::function<void()> m_requestDrain;
};

} // namespace cadrel::app
