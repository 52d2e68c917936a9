#pragma once

#include "core/diff/DiffRowData.h"

#include <QList>
#include <QObject>
#include <QString>

namespace cadrel::app {

// The rows of one pair of texts, worked out once per pair: small pairs at once, large ones (many
// lines, or long texts) on a worker thread (the view shows the previous rows until they arrive).
// Only the latest pair's result is kept.
class DiffRowsComputation : public QObject {
    Q_OBJECT

public:
    // Pairs with more table cells than this are compared off the GUI thread.
    static constexpr qint64 backgroundCells = 400'000;
    // So are pairs longer than this many characters together.
    static constexpr qint64 backgroundCharacters = 256 * 1024;

    explicit DiffRowsComputation(QObject* parent = nullptr);

    void setTexts(const QString& original, const QString& modified);
    const QList<core::DiffRowData>& rows() const { return m_rows; }
    bool isComputing() const { return m_computing; }

signals:
    void rowsChanged();
    void computingChanged(bool computing);

private:
    void apply(quint64 generation, QList<core::DiffRowData> rows);

    QString m_original;
    QString m_modified;
    bool m_hasTexts = false;
    bool m_computing = false;
    quint64 m_generation = 0;
    QList<core::DiffRowData> m_rows;
};

} // namespace cadrel::app
