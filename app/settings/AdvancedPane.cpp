/*
 * Offers upkeep actions that act as soon as they are used: exporting diagnostics, switching
 * verbose logging and clearing two caches. An export runs from chooseExportFile(), which only asks
 * for a path, to exportTo(), which does the work and reports the outcome, so it can also be called
 * without a dialog.
 */
#include "app/settings/AdvancedPane.h"

#include "app/settings/AppSettings.h"
#include "app/settings/Diagnostics.h"
#include "app/settings/SettingsShellHooks.h"
#include "app/settings/UserDefaults.h"
#include "app/settings/VerboseLog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QPushButton>

namespace cadrel::app {

AdvancedPane::AdvancedPane(SettingsServices services, QWidget* parent)
    : SettingsForm(parent), m_services(services) {
    QFormLayout* diagnostics = addSection("Diagnostics");
    m_export = new QPushButton(QString::fromUtf8("Export diagnostics\u2026"), this);
    connect(m_export, &QPushButton::clicked, this, &AdvancedPane::chooseExportFile);
    diagnostics->addRow(m_export);
    auto* verbose = new QCheckBox("Verbose logging", this);
    // Set before the signal is connected, so that loading the stored state does not write it back.
    verbose->setChecked(m_services.settings.verboseLogging());
    connect(verbose, &QCheckBox::toggled, this, [this](bool on) {
        // The setting must change first, because isEnabled() below asks about the result of that
        // change.
        m_services.settings.setVerboseLogging(on);
        // The application follows the preference; a log file it cannot write is said here.
        showError(on && !VerboseLog::isEnabled()
                      ? QStringLiteral("Couldn't write the log file %1.").arg(VerboseLog::defaultPath())
                      : QString());
    });
    diagnostics->addRow(verbose);

    QFormLayout* caches = addSection("Caches");
    m_clearImages = new QPushButton("Clear image cache", this);
    connect(m_clearImages, &QPushButton::clicked, this, [this] {
        m_services.shell.clearImageCache();
        showNote(QStringLiteral("Image cache cleared."));
    });
    caches->addRow(m_clearImages);
    m_clearValues = new QPushButton("Clear stored variable values", this);
    connect(m_clearValues, &QPushButton::clicked, this, [this] {
        // Removes the key itself; AppSettings has no property for these values, so none of its
        // signals is emitted.
        m_services.defaults.remove(QString::fromLatin1(SettingsKeys::varValues));
        showNote(QStringLiteral("Stored variable values cleared."));
    });
    caches->addRow(m_clearValues);
}

QString AdvancedPane::exportTo(const QString& filePath) {
    QString error =
        Diagnostics::write(filePath, Diagnostics::serialize(Diagnostics::collect(m_services.sync)));
    // The log is copied only once the diagnostics are written, so the first failure is the one
    // returned. A failed copy makes the whole export count as failed, although the diagnostics
    // file is already written.
    if (error.isEmpty())
        error = Diagnostics::copyLog(VerboseLog::defaultPath(), filePath);
    // Both are called on every export, one of them with empty text, so a retry also updates the
    // line of the earlier outcome.
    showError(error);
    showNote(error.isEmpty()
                 ? QStringLiteral("Diagnostics exported to %1.").arg(QDir::toNativeSeparators(filePath))
                 : QString());
    return error;
}

void AdvancedPane::chooseExportFile() {
    const QString path = QFileDialog::getSaveFileName(
        this, "Export Diagnostics", QDir::home().filePath("cadrel-diagnostics.json"), "JSON (*.json)");
    // The dialog returns an empty path when it is cancelled.
    if (!path.isEmpty())
        exportTo(path);
}

} // namespace cadrel::app
