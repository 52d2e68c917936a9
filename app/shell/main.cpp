#include "app/common/PromptEntriesAhead.h"
#include "app/platform/ClipboardSelectionReader.h"
#include "app/platform/InstanceRequest.h"
#include "app/platform/LocalSingleInstance.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/FirstListPaintReport.h"
#include "app/shell/RootServices.h"
#include "core/api/BundleInfo.h"
#include "core/store/LibraryStore.h"

#include <QApplication>
#include <QCoro/QCoroTask>

#include <cstdio>

using namespace cadrel::app;

int main(int argc, char** argv) {
    // The library file is checked for damage while the rest of the start goes on. A start that
    // finds an instance running will hand its request on and reads nothing of the library (should
    // it become the instance after all, the store checks the file as it opens); one that hands its
    // request on all the same stops the check as it leaves.
    cadrel::core::StoreCheckAhead storeCheck(
        LocalSingleInstance::instanceListens()
            ? QList<cadrel::core::LibraryStoreConfig>()
            : cadrel::core::LibraryStore::defaultLocations(cadrel::core::BundleInfo::appGroupIdentifier));
    QApplication application(argc, argv);
    QApplication::setApplicationName("Cadrel");
    QApplication::setApplicationDisplayName("Cadrel");
    QApplication::setDesktopFileName("cadrel");

    const ClipboardSelectionReader selection;
    const InstanceRequest request = InstanceRequest::fromCommandLine(QApplication::arguments(), selection);

    // A later start hands its links or selection to the running instance and leaves.
    LocalSingleInstance instance;
    switch (instance.start()) {
    case SingleInstance::Role::secondary: {
        // The exit status says whether the request was carried out (a shortcut bound to
        // --save-selection sees a failed save).
        const InstanceAnswer answer = QCoro::waitFor(instance.forward(request));
        switch (answer.status) {
        case InstanceAnswer::Status::done:
            return 0;
        case InstanceAnswer::Status::failed:
            std::fprintf(stderr, "Cadrel: %s\n", qUtf8Printable(answer.message));
            return 1;
        case InstanceAnswer::Status::unanswered:
            std::fputs("Cadrel: the running instance did not answer.\n", stderr);
            return 1;
        }
        return 1;
    }
    case SingleInstance::Role::failed:
        std::fputs("Cadrel: could not set up the single-instance channel; links from other starts will not "
                   "arrive.\n",
                   stderr);
        break;
    case SingleInstance::Role::primary:
        break;
    }

    // The rows are read as the store would once it opened, while the rest of the start goes on, and
    // the library index's entries are described on the same threads as each part comes in.
    auto entriesAhead = std::make_shared<PromptEntriesAhead>();
    storeCheck.readPromptRows(entriesAhead->visitor());
    FirstListPaintReport::installIfAsked();
    RootServices::Options options;
    options.storeCheckedAhead = &storeCheck;
    options.entriesDescribedAhead = std::move(entriesAhead);
    CadrelMacApp cadrel(std::move(options));
    // A logout, `kill` or Ctrl+C ends the program as Quit does, its waits included.
    cadrel.quitOnSignals();
    QObject::connect(&instance, &SingleInstance::requestReceived, &cadrel, &CadrelMacApp::handleRequest);
    cadrel.start();
    if (!request.isEmpty())
        cadrel.handleRequest(request);
    return QApplication::exec();
}
