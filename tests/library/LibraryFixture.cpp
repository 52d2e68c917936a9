/*
 * Seeds a temporary on-disk store with predictable prompts and builds the window state over it on
 * demand.
 */
#include "LibraryFixture.h"

namespace cadrel::test {

using app::LibraryIndex;
using app::LibraryWindowState;

LibraryFixture::LibraryFixture() : m_store(m_temp.open()) {}

QDateTime LibraryFixture::baseTime() {
    return QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
}

core::CachedPromptPtr LibraryFixture::addPrompt(qint64 id, const std::function<void(Attributes&)>& edit) {
    Attributes a;
    a.id = id;
    a.title = QStringLiteral("P%1").arg(id);
    a.promptText = QStringLiteral("body %1").arg(id);
    a.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    // Prompt 5 gets 09:05 UTC on 1 March 2026, so ids order prompts by age.
    a.localModifiedAt = minutesAfterBase(int(id));
    // Runs after the defaults are set and before the prompt is built, so a test can override any
    // attribute, even the id.
    if (edit)
        edit(a);
    auto prompt = std::make_shared<core::CachedPrompt>(a);
    m_store->insert(prompt);
    m_store->save();
    return prompt;
}

QStringList LibraryFixture::titles(const QList<core::CachedPromptPtr>& prompts) {
    QStringList list;
    for (const auto& p : prompts)
        list << p->title();
    return list;
}

QList<qint64> LibraryFixture::ids(const QList<core::CachedPromptPtr>& prompts) {
    QList<qint64> list;
    for (const auto& p : prompts)
        list << p->id();
    return list;
}

LibraryWindowState& LibraryFixture::state() {
    // Built on first use and shared by later calls. The index comes first because the state is
    // constructed from its raw pointer.
    if (!m_state) {
        m_queries = std::make_unique<LibraryIndex>(m_store.get());
        m_state = std::make_unique<LibraryWindowState>(m_queries.get());
    }
    return *m_state;
}

std::unique_ptr<core::LibraryStore> LibraryFixture::reopen() {
    return m_temp.open();
}

} // namespace cadrel::test
