#include "core/sync/EditorStamp.h"

#include "core/store/LibraryStore.h"
#include "core/store/OwnStamps.h"

namespace cadrel::core {

EditorStamp::EditorStamp(LibraryStore& store, CachedPromptPtr prompt, Shown shown, QObject* parent)
    : QObject(parent), m_store(store), m_prompt(std::move(prompt)), m_shown(std::move(shown)) {
    reopen();
    connect(&m_store, &LibraryStore::changed, this, &EditorStamp::follow);
}

void EditorStamp::reopen() {
    m_stamp = m_prompt->contentUpdatedAt();
    m_value = m_shown(*m_prompt);
}

bool EditorStamp::madeOnCurrent(const std::optional<QString>& ownEnd) const {
    return m_prompt->contentUpdatedAt() == ownEnd || m_shown(*m_prompt) == m_value;
}

// Each committed change the editor is still made on moves it along: the user's own local edits (in
// another window) and their answers, and changes from elsewhere that left its value alone. A change
// from elsewhere that reached the value leaves it where it was, for the save to meet it.
void EditorStamp::follow(const StoreChanges& changes) {
    const qint64 id = m_prompt->id();
    if (!changes.cleared && !changes.prompts.updated.contains(id) && !changes.prompts.inserted.contains(id))
        return;
    if (madeOnCurrent(OwnStamps::of(m_store).reachedFrom(id, m_stamp)))
        reopen();
}

std::optional<QString> EditorStamp::saveStamp() const {
    const std::optional<QString> ownEnd = OwnStamps::of(m_store).reachedFrom(m_prompt->id(), m_stamp);
    return madeOnCurrent(ownEnd) ? m_prompt->contentUpdatedAt() : ownEnd;
}

} // namespace cadrel::core
