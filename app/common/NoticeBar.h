#pragma once

class QLabel;
class QString;
class QWidget;

namespace cadrel::app {

// The strip across the top of a view that says what Cadrel could not do for the user (settings or
// a history not saved, a wipe held up): plain wrapped text, dark on amber in light and dark alike.
class NoticeBar {
public:
    static QLabel* make(const QString& objectName, QWidget* parent);
};

} // namespace cadrel::app
