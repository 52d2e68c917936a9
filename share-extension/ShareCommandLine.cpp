#include "share-extension/ShareCommandLine.h"

namespace cadrel::app {

namespace {

const QString textOption = QStringLiteral("--text");

} // namespace

ShareCommandLine ShareCommandLine::parse(const QStringList& arguments) {
    ShareCommandLine result;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || argument.isEmpty() || !argument.startsWith(QLatin1Char('-'))) {
            result.items.append({Item::Kind::file, argument});
        } else if (argument == QLatin1String("-")) {
            result.items.append({Item::Kind::standardInput, {}});
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == textOption) {
            if (i + 1 >= arguments.size()) {
                result.error = QStringLiteral("--text needs the text to share");
                return result;
            }
            result.items.append({Item::Kind::text, arguments.at(++i)});
        } else if (argument.startsWith(textOption + QLatin1Char('='))) {
            result.items.append({Item::Kind::text, argument.mid(textOption.size() + 1)});
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.helpRequested = true;
        } else if (argument == QLatin1String("--version")) {
            result.versionRequested = true;
        } else {
            result.error = QStringLiteral("unknown option '%1'").arg(argument);
            return result;
        }
    }
    return result;
}

QString ShareCommandLine::usage() {
    return QStringLiteral(
        "Usage: CadrelShareExtension [--text TEXT | FILE | -]...\n"
        "Saves shared plain text as a draft prompt in Cadrel.\n"
        "\n"
        "  --text TEXT   share TEXT\n"
        "  FILE          share the contents of a text file\n"
        "  -             share what arrives on standard input, e.g. 'echo hello | CadrelShareExtension -'\n"
        "  --help        show this help\n"
        "  --version     show the version\n"
        "\n"
        "The first item that delivers plain text is used. Exits with 0 once the draft is saved and\n"
        "with 1 when the sheet is cancelled.\n");
}

} // namespace cadrel::app
