#pragma once

#include "app/library-tools/LibraryStats.h"

#include <QDialog>

class QLabel;
class QStackedWidget;

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

class LibraryIndex;

// "Library Stats": the five counters, the output-type mix and the top tags of the live library,
// read from the library index and the store and redrawn whenever they change. Read-only.
class StatsSheet : public QDialog {
    Q_OBJECT

public:
    StatsSheet(LibraryIndex& index, core::LibraryStore& store, QWidget* parent = nullptr);

    const LibraryStats& stats() const { return m_stats; }

private:
    void rebuild();
    void drawCharts();
    QWidget* counter(const QString& title, const QString& symbol, const QColor& color, const char* name);

    LibraryIndex& m_index;
    core::LibraryStore& m_store;
    LibraryStats m_stats;
    QWidget* m_typeChart = nullptr;
    QWidget* m_tagChart = nullptr;
    QLabel* m_noTags = nullptr;
};

} // namespace cadrel::app
