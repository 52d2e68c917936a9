#pragma once

#include "core/store/LazyText.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>

namespace cadrel::core {

// Reads one text column of a table back by row, for the texts the store let go of (LazyText). The
// table closes it when it goes; a text asked for after that reads as null.
class StoredTextSource final : public LazyTextSource {
public:
    StoredTextSource(const QSqlDatabase& db, const QString& table, const QString& column);

    QByteArray read(qint64 rowId) const override;
    void close();

private:
    QSqlDatabase m_db;
    QString m_sql;
    mutable std::unique_ptr<QSqlQuery> m_query;
    bool m_open = true;
};

} // namespace cadrel::core
