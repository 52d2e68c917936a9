#include "app/settings/UserDefaults.h"
#include "core/api/BundleInfo.h"
#include "core/api/TokenKeeper.h"
#include "core/store/LibraryStore.h"
#include "share-extension/ShareAppearance.h"
#include "share-extension/ShareCommandLine.h"
#include "share-extension/ShareExtensionContext.h"
#include "share-extension/ShareSheetView.h"
#include "share-extension/ShareViewController.h"
#include "theme/BrandLogo.h"
#include "theme/PortalColorSchemeSource.h"
#include "theme/ThemeController.h"

#include <QApplication>
#include <QNetworkAccessManager>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace cadrel;
using namespace cadrel::app;

namespace {

constexpr int usageError = 2;

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// A command line that cannot be used (status 2), --help and --version (status 0): answered before
// Qt connects to a display, so they work without one. Absent when the sheet is to be shown.
std::optional<int> answerWithoutSheet(const ShareCommandLine& commandLine) {
    if (commandLine.error) {
        print(stderr, QStringLiteral("CadrelShareExtension: %1\n\n").arg(*commandLine.error));
        print(stderr, ShareCommandLine::usage());
        return usageError;
    }
    if (commandLine.helpRequested) {
        print(stdout, ShareCommandLine::usage());
        return 0;
    }
    if (commandLine.versionRequested) {
        const auto version = core::BundleInfo::value(core::BundleInfo::shortVersionKey);
        print(stdout, QStringLiteral("CadrelShareExtension %1\n").arg(version.value_or(QStringLiteral("0"))));
        return 0;
    }
    return std::nullopt;
}

} // namespace

// Shares plain text from the command line, a text file or standard input as a draft prompt: shows
// the sheet, exits with 0 once the draft is saved and with 1 when the sheet is cancelled.
int main(int argc, char** argv) {
    // Started with standard input closed, the next file opened (the display connection, say)
    // would take descriptor 0 and be read as the shared text.
    if (::fcntl(STDIN_FILENO, F_GETFD) == -1)
        ::open("/dev/null", O_RDONLY);
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    const ShareCommandLine commandLine = ShareCommandLine::parse(rawArguments, ::isatty(STDIN_FILENO) == 1);
    if (const std::optional<int> status = answerWithoutSheet(commandLine))
        return *status;

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cadrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Cadrel"));
    QApplication::setDesktopFileName(QStringLiteral("cadrel-share"));
    // The exit status says how the request ended; closing the sheet is a cancel, not a quit.
    QApplication::setQuitOnLastWindowClosed(false);

    QApplication::setWindowIcon(theme::BrandLogo::icon());

    theme::ThemeController theme(new theme::PortalColorSchemeSource);
    ShareAppearance::apply(UserDefaults(UserDefaults::standardFilePath()), theme);
    ShareExtensionContext context;
    context.loadInputItems(commandLine.items);
    for (const QString& warning : context.warnings())
        print(stderr, QStringLiteral("CadrelShareExtension: %1\n").arg(warning));
    QObject::connect(&context, &ShareExtensionContext::requestCompleted, &application,
                     [] { QApplication::exit(0); });
    QObject::connect(&context, &ShareExtensionContext::requestCancelled, &application,
                     [](int code) { QApplication::exit(code); });

    QNetworkAccessManager network;
    QStringList libraryFiles;
    const QList<core::LibraryStoreConfig> locations =
        core::LibraryStore::defaultLocations(core::BundleInfo::appGroupIdentifier);
    for (const core::LibraryStoreConfig& location : locations) {
        if (!location.isInMemory())
            libraryFiles << location.storage.filePath;
    }
    ShareViewController controller(
        context,
        {network, {}, core::TokenKeeper::owedRemovalMarkerBeside(UserDefaults::standardFilePath()), libraryFiles});
    controller.loadView()->show();
    return QApplication::exec();
}
