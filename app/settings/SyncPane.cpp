/*
 * Shows the state of synchronisation and offers the actions on it. The engine's and the store's
 * change signals all lead to refresh(), which reads everything anew and sets texts, colours and
 * the pull button, so it does not matter which signal came or in what order. The buttons send
 * requests to the coordinator and change no label themselves; the result comes back through the
 * signals. Resetting the cache goes through a confirmation first.
 */
#include "app/settings/SyncPane.h"

#include "app/settings/SyncConflictList.h"

#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "theme/AppColors.h"
#include "theme/DialogReturnKey.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace cadrel::app {

namespace {

QLabel* figure(QWidget* parent) {
    QLabel* label = SettingsForm::plainLabel({}, parent);
    label->setFont(theme::TextStyles::systemFont(12, QFont::Normal, true));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Changes the label's own copy of the palette. The colour is a fixed value from then on and does
// not follow a change of appearance, which is why refresh() has to resolve and set it again.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

SyncPane::SyncPane(SettingsServices services, QWidget* parent) : SettingsForm(parent), m_services(services) {
    QFormLayout* status = addSection("Status");
    m_lastSync = figure(this);
    m_pending = figure(this);
    m_conflicts = figure(this);
    status->addRow("Last sync", m_lastSync);
    status->addRow("Pending writes", m_pending);
    status->addRow("Conflicts", m_conflicts);
    m_lastError = plainLabel({}, this);
    m_lastError->setWordWrap(true);
    m_lastError->setFont(theme::TextStyles::font(theme::TextStyles::TextStyle::footnote));
    status->addRow(m_lastError);
    m_conflictList = new SyncConflictList(m_services.sync, m_services.store, m_services.conflicts, this);
    status->addRow(m_conflictList);
    // The list sends an empty text after a choice that worked, and showError hides the line for
    // it, so an old error does not outlast a later success.
    connect(m_conflictList, &SyncConflictList::failed, this, &SettingsForm::showError);

    QFormLayout* actions = addSection("Actions");
    m_pull = new QPushButton(theme::SymbolImage::icon("arrow.clockwise"), {}, this);
    m_retry = new QPushButton(theme::SymbolImage::icon("tray.and.arrow.up"), "Retry pending writes", this);
    actions->addRow(m_pull);
    actions->addRow(m_retry);
    core::SyncCoordinator& sync = m_services.sync;
    connect(m_pull, &QPushButton::clicked, &sync, &core::SyncCoordinator::requestPull);
    connect(m_retry, &QPushButton::clicked, &sync, &core::SyncCoordinator::requestDrain);

    QFormLayout* reset = addSection();
    m_reset = new QPushButton(QString::fromUtf8("Reset local cache\u2026"), this);
    connect(m_reset, &QPushButton::clicked, this, &SyncPane::confirmReset);
    reset->addRow(m_reset);
    addCaption(reset,
               "Erases all locally cached prompts and forces a fresh download. Server data is untouched.");

    connect(&sync, &core::SyncEngine::isPullingChanged, this, &SyncPane::refresh);
    connect(&sync, &core::SyncEngine::isDrainingChanged, this, &SyncPane::refresh);
    connect(&sync, &core::SyncEngine::lastPullAtChanged, this, &SyncPane::refresh);
    connect(&sync, &core::SyncEngine::lastErrorChanged, this, &SyncPane::refresh);
    connect(&sync, &core::SyncEngine::conflictsChanged, this, &SyncPane::refresh);
    // The pending count is read from the store and not from the engine, so a write queued
    // elsewhere in the application reaches the label through this signal.
    connect(&m_services.store, &core::LibraryStore::changed, this, &SyncPane::refresh);
    // The colours are resolved from the palette, again on every appearance change.
    theme::ThemeBinding::bind(this, [this] { refresh(); });
}

QColor SyncPane::pendingColor(qint64 pending, const QPalette& palette) {
    return pending >= 1 ? theme::AppColors::amberText().resolve(palette)
                        : theme::SystemColors::secondaryLabel(palette);
}

void SyncPane::refresh() {
    const core::SyncCoordinator& sync = m_services.sync;
    const QPalette& colors = palette();
    // A placeholder's colour reads as disabled; a zero count is still information.
    const QColor secondary = theme::SystemColors::secondaryLabel(colors);
    const QColor orange = theme::MacDesignTokens::orangeText().resolve(colors);

    const QDateTime lastPull = sync.lastPullAt();
    // No valid time means that no pull has been recorded. A valid one is converted to local time
    // and written in the short form of the user's locale.
    m_lastSync->setText(lastPull.isValid() ? QLocale().toString(lastPull.toLocalTime(), QLocale::ShortFormat)
                                           : QStringLiteral("Never"));
    setTextColor(m_lastSync, lastPull.isValid() ? colors.color(QPalette::WindowText) : secondary);

    // A store that throws while its outbox is read is shown as 0 pending; the exception must not
    // leave this method, which runs as a slot.
    qint64 pending = 0;
    try {
        pending = m_services.store.pendingWriteOps().size();
    } catch (const std::exception&) {
        pending = 0;
    }
    m_pending->setText(QString::number(pending));
    // With 0 pending the number has the secondary colour, and from 1 on it turns amber.
    setTextColor(m_pending, pendingColor(pending, colors));

    const qint64 conflicts = sync.conflicts().size();
    m_conflicts->setText(QString::number(conflicts));
    setTextColor(m_conflicts, conflicts > 0 ? orange : secondary);

    const QString error = sync.lastError();
    m_lastError->setText(error);
    // The error label has a form row to itself, so it is hidden while there is nothing to report.
    m_lastError->setVisible(!error.isEmpty());
    setTextColor(m_lastError, orange);

    // While a pull runs the button serves as the progress display and cannot be pressed again. The
    // change of isPulling at the end calls refresh(), which brings back the normal text and
    // enables it.
    m_pull->setText(sync.isPulling() ? QString::fromUtf8("Syncing\u2026")
                                     : QStringLiteral("Pull latest changes"));
    m_pull->setEnabled(!sync.isPulling());
}

// Opens the question without blocking: open() returns at once and the answer arrives through
// buttonClicked. The returned box deletes itself on closing, so a caller may use it only while it
// is open.
QMessageBox* SyncPane::confirmReset() {
    const QString question = QStringLiteral("Reset local cache?");
    auto* box = new QMessageBox(QMessageBox::Warning, question, question, QMessageBox::NoButton, this);
    box->setInformativeText(
        QStringLiteral("Removes every cached prompt and pulls a fresh copy from the server."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Return presses neither button: not Cancel, and not a reset the user did not choose by name.
    theme::DialogReturnKey::guard(box);
    // The button is kept for the comparison below, since one added with its own text has no
    // standard button value to test for.
    QPushButton* resetButton = box->addButton("Reset", QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Escape and the window's close button count as Cancel, so leaving the dialog in either way
    // resets nothing.
    box->setEscapeButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, resetButton](QAbstractButton* clicked) {
        if (clicked == resetButton)
            m_services.sync.resetLocalCache(); // a failure shows as the engine's last error
    });
    box->open();
    return box;
}

} // namespace cadrel::app
