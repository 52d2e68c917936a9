#pragma once

#include "app/common/LibraryTransfer.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace cadrel::core {
struct ImportControl;
struct ImportResult;
class LibraryImport;
class LibraryStore;
} // namespace cadrel::core

namespace cadrel::app {

// The application's library export and import: the file dialogs, the progress of a long import,
// the result toasts and the message box of a failed export. The work itself is core's
// (LibraryExport, LibraryImport); this object is owned by the root and outlives every window.
class LibraryTransferController : public LibraryTransfer {
    Q_OBJECT

public:
    // Where the export goes; tests answer without a dialog. Empty: cancelled.
    using SavePath = std::function<QString(QWidget* window, const QString& proposedName)>;

    LibraryTransferController(core::LibraryStore& store, core::LibraryImport& importer,
                              QObject* parent = nullptr);

    void exportLibrary(QWidget* window, Report report) override;
    void importWithPanel(QWidget* window, Report report) override;
    void importFiles(const QStringList& paths, QWidget* window, Report report) override;
    void offerUnfinishedImport(QWidget* window, Report report) override;

    // Why an export failed, in the user's words, and the store's own words behind them (for the
    // details and the log), empty when the sentence says all there is.
    struct Failure {
        QString text;
        QString detail;
    };
    // Encodes and writes the export; why it failed, empty on success or when cancelled.
    Failure exportTo(QWidget* window, const SavePath& savePath);
    // The report of an export written to `path`.
    static QString exportedText(const QString& path);

    // How long an import runs before its progress dialog shows.
    static constexpr int progressDelayMs = 400;

private:
    QCoro::Task<> runImport(QStringList paths, QWidget* window, Report report);
    QCoro::Task<> runRest(QWidget* window, Report report);
    // The import's control: a progress dialog over window (when given) with its Cancel.
    std::shared_ptr<core::ImportControl> showProgress(QWidget* window);

    core::LibraryStore& m_store;
    core::LibraryImport& m_import;
};

} // namespace cadrel::app
