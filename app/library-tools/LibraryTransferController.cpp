/*
 * Runs the library's export and import from the user's side and turns the outcome into a report
 * callback or a message box. An export goes from encoding through the save dialog to the file
 * write within one call. An import is a coroutine: showProgress makes a control shared with the
 * importer, whose callbacks drive a progress dialog, and the report follows once the awaited
 * result is in. Windows and dialogs can vanish while an import runs, so the callbacks reach them
 * through guarded pointers.
 */
#include "app/library-tools/LibraryTransferController.h"

#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/models/AtomicFileWrite.h"
#include "core/transfer/ImportControl.h"
#include "core/transfer/LibraryExport.h"
#include "core/transfer/LibraryImport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

namespace cadrel::app {

namespace {

QString askSavePath(QWidget* window, const QString& proposedName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unknown or absent from the disk; the dialog then opens in the
    // home folder.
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

void LibraryTransferController::exportLibrary(QWidget* window, Report report) {
    QString written;
    // The wrapper keeps the chosen path, because exportTo returns an empty failure both after a
    // write and after a cancel; a non-empty path is what tells them apart and earns a report.
    const Failure failure = exportTo(window, [&written](QWidget* over, const QString& proposedName) {
        written = askSavePath(over, proposedName);
        return written;
    });
    if (failure.text.isEmpty()) {
        if (!written.isEmpty() && report)
            report(exportedText(written), QString());
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Export failed"), failure.text, QMessageBox::Ok,
                    window);
    // With an empty detail QMessageBox shows no details button.
    box.setDetailedText(failure.detail);
    box.exec();
}

QString LibraryTransferController::exportedText(const QString& path) {
    return QStringLiteral("Library exported to “%1”").arg(QFileInfo(path).fileName());
}

LibraryTransferController::Failure LibraryTransferController::exportTo(QWidget* window,
                                                                       const SavePath& savePath) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray bytes;
    try {
        // Encoding comes before the save dialog, so a library that can't be read fails before the
        // user is asked for a place. The same time is passed here and to the proposed file name.
        bytes = core::LibraryExport::encode(m_store, now);
    } catch (const core::StoreError& error) {
        qWarning("Export: the library could not be read: %s", qPrintable(error.message()));
        return {QStringLiteral("The library could not be exported: %1.").arg(error.description()),
                error.detail().isEmpty() ? QString() : error.message()};
    }
    const QString path = savePath(window, core::LibraryExport::fileName(now));
    if (path.isEmpty())
        return {};
    const QString reason = core::AtomicFileWrite::write(path, bytes);
    if (reason.isEmpty())
        return {};
    qWarning("Export: the file could not be written: %s", qPrintable(reason));
    // Both values go into a single arg call, so a path that itself contains %2 is inserted as it
    // is instead of being filled with the reason.
    return {QStringLiteral("The export could not be written to %1: %2.")
                .arg(QDir::toNativeSeparators(path), core::AtomicFileWrite::failureWords(path, bytes.size())),
            reason};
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
    // The task is not awaited: QCoro starts it at once, and it carries on after its handle is
    // dropped. The coroutine therefore takes its own copy of the paths and the report.
    runImport(paths, window, std::move(report));
}

QCoro::Task<> LibraryTransferController::runImport(QStringList paths, QWidget* window, Report report) {
    // The importer belongs to the root, so the import finishes even if the window closes.
    std::shared_ptr<core::ImportControl> control = showProgress(window);
    // The window pointer is not used past this point, as the window may be gone when the coroutine
    // resumes. The report is called whether or not it still exists.
    const core::ImportResult result = co_await m_import.importFiles(std::move(paths), std::move(control));
    if (report)
        report(result.summary(), result.detailsText());
}

void LibraryTransferController::offerUnfinishedImport(QWidget* window, Report report) {
    const std::optional<core::UnfinishedImport> unfinished = m_import.unfinished();
    if (!unfinished)
        return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Import"), unfinished->summary(),
                                QMessageBox::NoButton, window);
    box->setInformativeText(
        QStringLiteral("Import the rest now? The prompts that were imported are not imported again."));
    QPushButton* rest = box->addButton(QStringLiteral("Import the Rest"), QMessageBox::AcceptRole);
    QPushButton* drop = box->addButton(QStringLiteral("Don't Import"), QMessageBox::DestructiveRole);
    // Escape (Later) leaves the question for the next start.
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box->setDefaultButton(rest);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Covers the time until the user answers: if the window is gone by then, runRest receives null
    // and showProgress makes no dialog.
    QPointer<QWidget> over = window;
    connect(box, &QMessageBox::buttonClicked, this,
            [this, rest, drop, over, report](QAbstractButton* clicked) {
                if (clicked == rest)
                    runRest(over, report);
                else if (clicked == drop)
                    m_import.discardUnfinished();
            });
    // open() returns at once, so the box lives on the heap and the answer arrives through
    // buttonClicked after this method has returned.
    box->open();
}

QCoro::Task<> LibraryTransferController::runRest(QWidget* window, Report report) {
    std::shared_ptr<core::ImportControl> control = showProgress(window);
    const core::ImportResult result = co_await m_import.importRest(std::move(control));
    if (report)
        report(result.summary(), result.detailsText());
}

std::shared_ptr<core::ImportControl> LibraryTransferController::showProgress(QWidget* window) {
    auto control = std::make_shared<core::ImportControl>();
    // Without a window the control goes back with no callbacks set, and the import runs without a
    // dialog.
    if (!window)
        return control;
    // Not modal: the library stays usable while a long import runs.
    QPointer<QProgressDialog> dialog =
        new QProgressDialog(QStringLiteral("Importing prompts…"), QStringLiteral("Cancel"), 0, 0, window);
    dialog->setWindowTitle(QStringLiteral("Import"));
    dialog->setMinimumDuration(progressDelayMs);
    // Its range changes from reading to queueing: reaching the end of one is not the end.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(360);
    // The weak pointer keeps the dialog from prolonging the control's life: once the import has
    // let go of it, Cancel just closes the dialog.
    std::weak_ptr<core::ImportControl> weak = control;
    connect(dialog, &QProgressDialog::canceled, dialog, [weak, dialog] {
        if (const auto held = weak.lock())
            held->cancelled = true;
        dialog->close();
    });
    // The dialog deletes itself on closing and also goes with its window, while the control may
    // live on, so the guarded pointer is tested first.
    control->progress = [dialog](const QString& text, int done, int total) {
        if (!dialog)
            return;
        dialog->setLabelText(text);
        // The range goes before the value, because a value outside the current range is ignored:
        // when the total moves from 10 to 100, a done of 40 fits only after the change. A total of
        // 0 shows a busy bar.
        dialog->setRange(0, total);
        dialog->setValue(done);
    };
    control->queued = [dialog] {
        if (dialog)
            dialog->close();
    };
    return control;
}

} // namespace cadrel::app
