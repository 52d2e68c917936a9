#include "app/library-tools/LibraryTransferController.h"

#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/transfer/LibraryExport.h"
#include "core/transfer/LibraryImport.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>

namespace cadrel::app {

namespace {

QString askSavePath(QWidget* window, const QString& proposedName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QFileDialog dialog(window, QStringLiteral("Choose where to save your library export"),
                       QDir(folder).filePath(proposedName), QStringLiteral("JSON (*.json)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

LibraryTransferController::LibraryTransferController(core::LibraryStore& store, core::LibraryImport& importer,
                                                     QObject* parent)
    : LibraryTransfer(parent), m_store(store), m_import(importer) {}

void LibraryTransferController::exportLibrary(QWidget* window) {
    const QString failure = exportTo(window, askSavePath);
    if (!failure.isEmpty())
        QMessageBox::warning(window, QStringLiteral("Export failed"), failure);
}

QString LibraryTransferController::exportTo(QWidget* window, const SavePath& savePath) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray bytes;
    try {
        bytes = core::LibraryExport::encode(m_store, now);
    } catch (const core::StoreError& error) {
        return QStringLiteral("The library could not be read: %1").arg(error.message());
    }
    const QString path = savePath(window, core::LibraryExport::fileName(now));
    if (path.isEmpty())
        return {};
    const QString reason = core::LibraryExport::writeFile(path, bytes);
    if (reason.isEmpty())
        return {};
    return QStringLiteral("The export could not be written to %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

void LibraryTransferController::importWithPanel(QWidget* window, Report report) {
    const QStringList paths = QFileDialog::getOpenFileNames(
        window, QStringLiteral("Pick prompt files (JSON export, .txt, .md, .cadrel)"), QDir::homePath(),
        QStringLiteral("Prompt files (*.json *.cadrel *.md *.markdown *.txt);;All files (*)"));
    if (paths.isEmpty())
        return;
    importFiles(paths, window, std::move(report));
}

void LibraryTransferController::importFiles(const QStringList& paths, QWidget* window, Report report) {
    runImport(paths, window, std::move(report));
}

QCoro::Task<> LibraryTransferController::runImport(QStringList paths, QWidget* window, Report report) {
    QPointer<QProgressDialog> progress;
    if (paths.size() > progressThreshold && window) {
        progress = new QProgressDialog(QStringLiteral("Importing prompts…"), QString(), 0, int(paths.size()),
                                       window);
        progress->setWindowTitle(QStringLiteral("Import"));
        progress->setMinimumDuration(300);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        connect(&m_import, &core::LibraryImport::progress, progress, &QProgressDialog::setValue);
    }
    // The importer belongs to the root, so the import finishes even if the window closes.
    const core::ImportResult result = co_await m_import.importFiles(paths);
    if (progress)
        progress->close();
    if (report)
        report(result.summary());
}

} // namespace cadrel::app
