/*
 * Compares two texts into diff rows, on the calling thread when the pair is small and on a pool
 * thread when it is large. Both ways end in apply() on the object's own thread. Each accepted pair
 * takes a new generation number, and apply() drops any result whose number is no longer the
 * latest.
 */
#include "app/versions/DiffRowsComputation.h"

#include "core/diff/DiffEngine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace cadrel::app {

DiffRowsComputation::DiffRowsComputation(QObject* parent) : QObject(parent) {}

void DiffRowsComputation::setTexts(const QString& original, const QString& modified) {
    if (m_hasTexts && original == m_original && modified == m_modified)
        return;
    m_hasTexts = true;
    m_original = original;
    m_modified = modified;
    const quint64 generation = ++m_generation;
    // Splitting copies every line: for long texts that alone holds the window's thread, so it is
    // done on the worker too. Counting the line ends copies nothing.
    const qint64 oldCount = original.count(u'\n') + 1;
    const qint64 newCount = modified.count(u'\n') + 1;
    // 600 by 600 lines make 360,000 cells and are compared here; 1,000 by 500 make 500,000 and go
    // to the worker.
    if (oldCount * newCount <= backgroundCells && original.size() + modified.size() <= backgroundCharacters) {
        apply(generation,
              core::DiffEngine::diff(core::DiffEngine::lines(original), core::DiffEngine::lines(modified)));
        return;
    }
    // A second large pair during a comparison does not announce the start again.
    if (!m_computing) {
        m_computing = true;
        emit computingChanged(true);
    }
    QPointer<DiffRowsComputation> self = this;
    QThreadPool::globalInstance()->start([self, generation, original, modified] {
        QList<core::DiffRowData> rows =
            core::DiffEngine::diff(core::DiffEngine::lines(original), core::DiffEngine::lines(modified));
        // The application object is the context because this object may be gone by now; `self` is
        // tested only in the queued call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, rows = std::move(rows)]() mutable {
                if (self)
                    self->apply(generation, std::move(rows));
            },
            Qt::QueuedConnection);
    });
}

void DiffRowsComputation::apply(quint64 generation, QList<core::DiffRowData> rows) {
    if (generation != m_generation)
        return;
    m_rows = std::move(rows);
    if (m_computing) {
        m_computing = false;
        emit computingChanged(false);
    }
    emit rowsChanged();
}

} // namespace cadrel::app
