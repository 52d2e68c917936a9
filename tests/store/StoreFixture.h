#pragma once

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/LibraryStore.h"
#include "tests/support/TemporaryStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

// A store file in a fresh temporary folder of its own.
class StoreFixture : public ::testing::Test {
protected:
    QString storePath() const { return m_temp.storePath(); }
    QString dirPath() const { return m_temp.folder(); }

    std::unique_ptr<core::LibraryStore> openStore() const { return m_temp.open(); }

    // Runs SQL on the store file through a connection of its own (to plant failures).
    void execSql(const QString& sql) const { m_temp.execSql(sql); }

private:
    TemporaryStore m_temp;
};

// A service prompt record decoded from the minimal JSON object plus extra members (JSON text).
core::Prompt promptRecord(qint64 id, const QByteArray& extraMembers = {});
core::PromptCollection collectionRecord(qint64 id, const QByteArray& extraMembers = {});

} // namespace cadrel::test
