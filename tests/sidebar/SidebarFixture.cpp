/*
 * Builds what the sidebar tests share and fills the store with collections and prompts. The
 * constructor opens the store first, because the writes and the index are built on it. Each added
 * record is saved at once, so a view that is already open can react to it.
 */
#include "tests/sidebar/SidebarFixture.h"

namespace cadrel::test {

using namespace cadrel::core;

SidebarFixture::SidebarFixture() {
    store = temp.open();
    defaults = std::make_unique<app::UserDefaults>(temp.filePath("defaults.json"));
    settings = std::make_unique<app::AppSettings>(*defaults);
    writes = std::make_unique<LocalWrites>(*store, sync);
    index = std::make_unique<app::LibraryIndex>(store.get());
}

CachedCollectionPtr SidebarFixture::addCollection(qint64 id, const QString& name,
                                                  std::optional<qint64> parent, qint64 sortOrder,
                                                  std::optional<QString> icon) {
    CachedCollection::Attributes attributes;
    attributes.id = id;
    attributes.name = name;
    attributes.icon = std::move(icon);
    attributes.parentId = parent;
    attributes.sortOrder = sortOrder;
    attributes.localModifiedAt = QDateTime::currentDateTime();
    // The caller gets the same object that goes into the store, so tests can change it later and
    // call save().
    auto collection = std::make_shared<CachedCollection>(std::move(attributes));
    store->insert(collection);
    store->save();
    return collection;
}

CachedPromptPtr SidebarFixture::addPrompt(qint64 id, const QStringList& tags) {
    CachedPrompt::Attributes attributes;
    attributes.id = id;
    attributes.title = QStringLiteral("Prompt %1").arg(id);
    attributes.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    // Shifted by the id, so a prompt with a higher id counts as modified later whatever the order
    // of the calls. Tests on recent tags rely on this.
    attributes.localModifiedAt = QDateTime::currentDateTime().addSecs(id);
    auto prompt = std::make_shared<CachedPrompt>(std::move(attributes));
    prompt->setTags(tags);
    store->insert(prompt);
    store->save();
    return prompt;
}

std::unique_ptr<LibraryStore> SidebarFixture::reopenStore() const {
    return temp.open();
}

void SidebarFixture::refuseOutboxInserts() const {
    // ABORT makes SQLite fail the insert and undo that statement. The trigger stays in the file
    // until a test drops it by this name.
    ASSERT_TRUE(temp.execSql("CREATE TRIGGER refuse_outbox BEFORE INSERT ON \"WriteOp\" "
                             "BEGIN SELECT RAISE(ABORT, 'outbox refused'); END"));
}

} // namespace cadrel::test
