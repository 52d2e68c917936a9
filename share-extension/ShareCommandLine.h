#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::app {

// The share program's command line: the items to share, in the order given. Each argument is one
// item: "--text TEXT" (or "--text=TEXT") the text itself, "-" standard input, anything else a file.
// "--" ends the options, so later arguments are files even when they start with "-". With no item
// at all, text piped in is shared: standard input is the item unless it is a terminal. Qt's own
// options (-platform, -display, -style...) are passed over, so the command line can be judged
// before Qt connects to a display.
class ShareCommandLine {
public:
    struct Item {
        enum class Kind { text, standardInput, file };
        Kind kind;
        QString value; // the text, or the file's path; empty for standard input

        bool operator==(const Item&) const = default;
    };

    // `arguments` as main() receives them, the program's name first; `inputIsTerminal` tells whether
    // standard input is a terminal (isatty), where no text was piped in.
    static ShareCommandLine parse(const QStringList& arguments, bool inputIsTerminal);
    static QString usage();

    QList<Item> items;
    bool helpRequested = false;
    bool versionRequested = false;
    // Present when the command line cannot be used; the message names the offending argument.
    std::optional<QString> error;
};

} // namespace cadrel::app
