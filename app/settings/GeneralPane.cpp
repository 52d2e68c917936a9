/*
 * Builds the General settings, whose plain checkboxes write straight to AppSettings. Two controls
 * need more: the login toggle goes through changeLaunchAtLogin, which keeps the preference, the
 * autostart entry and the checkbox in agreement, and the collection picker is refilled by
 * reloadCollections at the start and when the store reports a change to collections.
 */
#include "app/settings/GeneralPane.h"

#include "app/settings/AppSettings.h"
#include "app/settings/AutostartEntry.h"
#include "core/store/LibraryStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>

namespace cadrel::app {

GeneralPane::GeneralPane(SettingsServices services, QWidget* parent)
    : SettingsForm(parent), m_services(services) {
    AppSettings& settings = m_services.settings;
    QFormLayout* top = addSection();
    m_launch = new QCheckBox("Launch Cadrel at login", this);
    // Set before toggled is connected, so showing the stored choice does not create or remove the
    // entry.
    m_launch->setChecked(settings.launchAtLogin());
    connect(m_launch, &QCheckBox::toggled, this, &GeneralPane::changeLaunchAtLogin);
    top->addRow(m_launch);
    auto* menuBarItem = new QCheckBox("Show menu bar item", this);
    menuBarItem->setChecked(settings.showMenuBarItem());
    connect(menuBarItem, &QCheckBox::toggled, &settings, &AppSettings::setShowMenuBarItem);
    top->addRow(menuBarItem);

    QFormLayout* defaults = addSection("Defaults");
    m_collections = new QComboBox(this);
    defaults->addRow("New prompts go to", m_collections);
    reloadCollections();
    connect(m_collections, &QComboBox::activated, this, [this](int index) {
        const qint64 id = m_collections->itemData(index).toLongLong();
        // Item data 0 marks the "(none)" row and is stored as no default at all.
        m_services.settings.setDefaultCollectionID(id == 0 ? std::nullopt : std::optional<qint64>(id));
    });
    connect(&m_services.store, &core::LibraryStore::changed, this, [this](const core::StoreChanges& changes) {
        if (changes.touchesCollections())
            reloadCollections();
    });

    QFormLayout* deleting = addSection();
    auto* confirm = new QCheckBox("Confirm before deleting prompts", this);
    confirm->setChecked(settings.confirmBeforeDelete());
    connect(confirm, &QCheckBox::toggled, &settings, &AppSettings::setConfirmBeforeDelete);
    deleting->addRow(confirm);
    addCaption(deleting, "Soft-deleted prompts go to Trash for 30 days. Permanent delete always confirms.");
}

void GeneralPane::changeLaunchAtLogin(bool enabled) {
    AppSettings& settings = m_services.settings;
    const bool previous = settings.launchAtLogin();
    settings.setLaunchAtLogin(enabled);
    const QString error = m_services.autostart.setEnabled(enabled);
    showError(error);
    if (error.isEmpty())
        return;
    // If turning it on fails, the preference returns to false and the box is unchecked. Signals
    // are blocked for that, because toggled would run this method again, touch the entry a second
    // time and pass a new result to showError over the first.
    settings.setLaunchAtLogin(previous);
    const QSignalBlocker blocker(m_launch);
    m_launch->setChecked(previous);
}

void GeneralPane::reloadCollections() {
    const QSignalBlocker blocker(m_collections);
    m_collections->clear();
    m_collections->addItem("(none)", qint64(0));
    QList<core::CachedCollectionPtr> collections;
    try {
        collections = m_services.store.allCollections();
    } catch (const std::exception&) {
        // An unreadable cache offers only "(none)"; the stored choice stays.
    }
    for (const core::CachedCollectionPtr& collection : collections)
        m_collections->addItem(collection->name(), collection->id());
    const std::optional<qint64> chosen = m_services.settings.defaultCollectionID();
    // Row 0 is "(none)". For a chosen collection that is not in the list, findData gives -1, which
    // leaves the picker with no selection; the stored ID is not changed.
    const int index = chosen ? m_collections->findData(*chosen) : 0;
    m_collections->setCurrentIndex(index);
}

} // namespace cadrel::app
