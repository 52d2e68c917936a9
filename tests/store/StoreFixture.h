#pragma once

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/LibraryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

// A store file in a fresh temporary folder of its own.
class StoreFixture : public ::testing::Test {
protected:
    QString storePath() const { return m_dir.filePath("Cadrel.store"); }
    QString dirPath() const { return m_dir.path(); }

    std::unique_ptr<core::LibraryStore> openStore() const {
        return std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::onDisk(storePath()));
    }

    // Runs SQL on the store file through a connection of its own (to plant failures).
    void execSql(const QString& sql) const;

private:
    QTemporaryDir m_dir;
};

// A service prompt record decoded from the minimal JSON object plus extra members (JSON text).
core::Prompt promptRecord(qint64 id, const QByteArray& extraMembers = {});
core::PromptCollection collectionRecord(qint64 id, const QByteArray& extraMembers = {});

} // namespace cadrel::test
