#include "core/store/StoredTextSource.h"

#include <QVariant>

namespace cadrel::core {

StoredTextSource::StoredTextSource(const QSqlDatabase& db, const QString& table, const QString& column)
    : m_db(db),
      m_sql(QStringLiteral("SELECT CAST(\"%1\" AS BLOB) FROM \"%2\" WHERE rowid = ?").arg(column, table)) {}

QByteArray StoredTextSource::read(qint64 rowId) const {
    if (!m_open)
        return {};
    if (!m_query) {
        auto query = std::make_unique<QSqlQuery>(m_db);
        if (!query->prepare(m_sql)) {
            qWarning("Store: a text cannot be read back: %s", qPrintable(m_sql));
            return {};
        }
        m_query = std::move(query);
    }
    m_query->bindValue(0, rowId);
    // A failed read or a row no longer there is null: nothing the text could be taken as.
    QByteArray bytes;
    if (m_query->exec() && m_query->next()) {
        bytes = m_query->value(0).toByteArray();
        // An empty text reads as empty, not as null.
        if (bytes.isNull())
            bytes = QByteArray("");
    } else {
        qWarning("Store: a text of row %lld cannot be read back", static_cast<long long>(rowId));
    }
    m_query->finish();
    return bytes;
}

void StoredTextSource::close() {
    m_query.reset();
    m_db = QSqlDatabase();
    m_open = false;
}

} // namespace cadrel::core
