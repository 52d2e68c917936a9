#pragma once

#include "core/store/CachedPrompt.h"

#include <QObject>

#include <functional>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

// What a copy does besides putting the text on the clipboard; each caller says which.
struct CopyOptions {
    // Sets the prompt's lastUsedAt (it moves up the recents).
    bool recordUse = true;
    // Reports the copy to the service (its failures are ignored).
    bool reportCopy = true;
};

// "Use a prompt": puts a cached prompt's text on the clipboard and records the use as the caller
// asks. Owned by the composition root; every copy of a prompt goes through it.
class PromptCopier : public QObject {
    Q_OBJECT

public:
    // Starts the service's copy report and returns at once.
    using ReportCopy = std::function<void(qint64 promptId)>;

    PromptCopier(core::LibraryStore& store, ReportCopy reportCopy, QObject* parent = nullptr);

    // False (and nothing copied) when no cached prompt has the id.
    bool copy(qint64 promptId, CopyOptions options = {});
    void copy(const core::CachedPromptPtr& prompt, CopyOptions options = {});
    // A text made from the prompt (its variables filled in), copied and recorded as a use of it.
    void copyText(qint64 promptId, const QString& text, CopyOptions options = {});

signals:
    void copied(qint64 promptId);

private:
    core::LibraryStore& m_store;
    ReportCopy m_reportCopy;
};

} // namespace cadrel::app
