#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace cadrel::app {

// The table of the keyboard-shortcut help, keys written the way this desktop names them. It is
// text only: it is not read from the menus, so each row stays as listed, but for the Quick Panel's
// key, which the user may record anew in the settings.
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

    // Built afresh each time, with new ids; quickPanelKey: the key that opens the Quick Panel now.
    static QList<Group> groups(const QString& quickPanelKey);
};

} // namespace cadrel::app
