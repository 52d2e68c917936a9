/*
 * Both `copy` overloads end in `copyText`, which fills the clipboard first, then records the use,
 * reports it and emits `copied`. Neither a failed store write nor a missing reporter stops the
 * steps after it.
 */
#include "app/common/PromptCopier.h"

#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace cadrel::app {

PromptCopier::PromptCopier(core::LibraryStore& store, ReportCopy reportCopy, QObject* parent)
    : QObject(parent), m_store(store), m_reportCopy(std::move(reportCopy)) {}

bool PromptCopier::copy(qint64 promptId, CopyOptions options) {
    core::CachedPromptPtr prompt;
    try {
        prompt = m_store.prompt(promptId);
    } catch (const core::StoreError& error) {
        // A failed read leaves `prompt` null, so the caller gets false just as for an unknown id.
        qWarning("Library: reading a prompt to copy failed: %s", qPrintable(error.message()));
    }
    if (!prompt)
        return false;
    copy(prompt, options);
    return true;
}

// The pointer must not be null: it is dereferenced unchecked.
void PromptCopier::copy(const core::CachedPromptPtr& prompt, CopyOptions options) {
    copyText(prompt->id(), prompt->promptText(), options);
}

void PromptCopier::copyText(qint64 id, const QString& text, CopyOptions options) {
    QGuiApplication::clipboard()->setText(text);
    if (options.recordUse) {
        // The text is on the clipboard all the same.
        try {
            m_store.touchLastUsed(id, QDateTime::currentDateTimeUtc());
        } catch (const core::StoreError& error) {
            qWarning("Library: recording the use of a prompt failed: %s", qPrintable(error.message()));
        }
    }
    // An empty `m_reportCopy` is skipped, since calling an empty std::function throws.
    if (options.reportCopy && m_reportCopy)
        m_reportCopy(id);
    emit copied(id);
}

} // namespace cadrel::app
