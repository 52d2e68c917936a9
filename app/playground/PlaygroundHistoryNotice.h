#pragma once

#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace cadrel::app {

class PlaygroundHistoryStore;

// Says, across the top of the Playground, that its run history could not be saved and why, as the
// window says it of the settings; gone once a save works. The runs not saved are kept in memory
// and written with the next save that works (PlaygroundHistoryStore).
class PlaygroundHistoryNotice {
public:
    static QLabel* make(const PlaygroundHistoryStore& history, QWidget* parent);
    static QString text(const QString& failure);
};

} // namespace cadrel::app
