#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace cadrel::app {

// The fixed table of the keyboard-shortcut help, keys written the way this desktop names them.
// It is text only: it is not read from the menus, so each row stays as listed.
struct KeyboardShortcutsHelpContent {
    struct Shortcut {
        QUuid id;
        QString action;
        QString keys;
    };
    struct Group {
        QUuid id;
        QString title;
        QList<Shortcut> shortcuts;
    };

    // Built afresh each time, with new ids.
    static QList<Group> groups();
};

} // namespace cadrel::app
