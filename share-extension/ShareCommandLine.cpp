/*
 * Sorts the program's arguments, in one pass from left to right, into items to share, help and
 * version flags, or an error. The first error ends the pass and is returned with whatever was
 * gathered before it. Options meant for Qt are recognised by toolkitOptionValueCount only so that
 * they and their values can be stepped over. Nothing is opened or read here: files and standard
 * input are merely named in the result.
 */
#include "share-extension/ShareCommandLine.h"

namespace cadrel::app {

namespace {

const QString textOption = QStringLiteral("--text");

// The options Qt itself takes from the command line (the toolkit's, the X11 platform's and the
// widget style's), written with one dash or two: how many values follow each, or absent for an
// option that is not one of them. They pass through untouched, for Qt to read.
std::optional<int> toolkitOptionValueCount(const QString& argument) {
    // Listed without dashes, as they are compared after the dashes are stripped.
    static const QStringList withValue{"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qwindowgeometry",
                                       "geometry",
                                       "qwindowtitle",
                                       "title",
                                       "qwindowicon",
                                       "icon",
                                       "session",
                                       "display",
                                       "name",
                                       "visual",
                                       "ncols",
                                       "cmap",
                                       "style",
                                       "stylesheet"};
    static const QStringList flags{"reverse", "testability", "widgetcount", "nograb", "dograb", "sync"};
    // These carry their value in the same argument, so no further one is skipped. "stylesheet="
    // needs its own entry because it does not begin with "style=".
    static const QStringList joined{"qmljsdebugger=", "style=", "stylesheet="};
    // Relies on the argument starting with a dash, which parse has checked: "-platform" and
    // "--platform" both become "platform".
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    if (withValue.contains(name))
        return 1;
    if (flags.contains(name))
        return 0;
    for (const QString& prefix : joined) {
        if (name.startsWith(prefix))
            return 0;
    }
    return std::nullopt;
}

} // namespace

ShareCommandLine ShareCommandLine::parse(const QStringList& arguments, bool inputIsTerminal) {
    ShareCommandLine result;
    bool optionsEnded = false;
    // Index 0 is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // An empty argument becomes a file item with an empty path rather than being dropped.
        // After "--" even "-" is a file.
        if (optionsEnded || argument.isEmpty() || !argument.startsWith(QLatin1Char('-'))) {
            result.items.append({Item::Kind::file, argument});
        } else if (argument == QLatin1String("-")) {
            result.items.append({Item::Kind::standardInput, {}});
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == textOption) {
            // The next argument is taken as the text whatever it looks like, so "--text --help"
            // shares "--help".
            if (i + 1 >= arguments.size()) {
                result.error = QStringLiteral("--text needs the text to share");
                return result;
            }
            result.items.append({Item::Kind::text, arguments.at(++i)});
        } else if (argument.startsWith(textOption + QLatin1Char('='))) {
            // Cuts after the first "=": "--text=a=b" shares "a=b", and "--text=" shares an empty
            // text.
            result.items.append({Item::Kind::text, argument.mid(textOption.size() + 1)});
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Parsing goes on, so a later unknown option still sets the error beside this flag.
            result.helpRequested = true;
        } else if (argument == QLatin1String("--version")) {
            result.versionRequested = true;
        } else if (const std::optional<int> values = toolkitOptionValueCount(argument)) {
            // With "-platform" as the last of two arguments, 1 + 1 >= 2 reports the missing value;
            // a flag, with 0 values, always passes.
            if (i + *values >= arguments.size()) {
                result.error = QStringLiteral("%1 needs a value").arg(argument);
                return result;
            }
            i += *values;
        } else {
            result.error = QStringLiteral("unknown option '%1'").arg(argument);
            return result;
        }
    }
    // Decided after the loop, since Qt's options add no item: "-platform xcb" with text piped in
    // still shares standard input. At a terminal the list stays empty and no error is set.
    if (result.items.isEmpty() && !inputIsTerminal)
        result.items.append({Item::Kind::standardInput, {}});
    return result;
}

QString ShareCommandLine::usage() {
    return QStringLiteral(
        "Usage: CadrelShareExtension [--text TEXT | FILE | -]...\n"
        "Saves shared plain text as a draft prompt in Cadrel.\n"
        "\n"
        "  --text TEXT   share TEXT\n"
        "  FILE          share the contents of a text file\n"
        "  -             share what arrives on standard input, e.g. 'echo hello | CadrelShareExtension -';\n"
        "                with no item at all, text piped in is shared without it\n"
        "  --help        show this help\n"
        "  --version     show the version\n"
        "\n"
        "The first item that delivers plain text is used. Exits with 0 once the draft is saved and\n"
        "with 1 when the sheet is cancelled.\n");
}

} // namespace cadrel::app
