#pragma once

#include "core/store/LibraryStore.h"
#include "core/store/LibraryStoreConfig.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace cadrel::test {

// A store file in a fresh temporary folder of its own, removed with the object. Each open()
// is a new store over the same file, as after a restart; the folder also holds the test's
// other files (preferences, a second store location).
class TemporaryStore {
public:
    bool isValid() const { return m_dir.isValid(); }
    QString folder() const { return m_dir.path(); }
    // Leaves the folder on the disk when the object goes, for a failed test's files to be read.
    void keep() { m_dir.setAutoRemove(false); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString storePath() const { return filePath(QStringLiteral("Cadrel.store")); }
    core::LibraryStoreConfig config() const { return core::LibraryStoreConfig::onDisk(storePath()); }

    std::unique_ptr<core::LibraryStore> open() const;
    // Runs SQL on the store file through a connection of its own (to plant failures); false,
    // with a test failure, when it cannot.
    bool execSql(const QString& sql) const;

private:
    QTemporaryDir m_dir;
};

} // namespace cadrel::test
