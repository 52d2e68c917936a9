/*
 * Shows two stored defaults for new share links as checkboxes, each written back to the settings
 * as soon as it is toggled, above a caption that tells where public links lead.
 */
#include "app/settings/SharingPane.h"

#include "app/settings/AppSettings.h"
#include "core/api/ServiceEndpoints.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QUrl>

namespace cadrel::app {

SharingPane::SharingPane(SettingsServices services, QWidget* parent) : SettingsForm(parent) {
    AppSettings& settings = services.settings;
    QFormLayout* defaults = addSection("Defaults");
    auto* isPublic = new QCheckBox("Default new shares to public", this);
    // Set before the connect, so that showing the stored choice does not count as a toggle and get
    // written back. The second box keeps the same order.
    isPublic->setChecked(settings.sharingDefaultPublic());
    connect(isPublic, &QCheckBox::toggled, &settings, &AppSettings::setSharingDefaultPublic);
    defaults->addRow(isPublic);
    auto* copy = new QCheckBox("Copy share link as soon as it's generated", this);
    copy->setChecked(settings.sharingCopyOnGenerate());
    connect(copy, &QCheckBox::toggled, &settings, &AppSettings::setSharingCopyOnGenerate);
    defaults->addRow(copy);
    // host() drops the scheme, port and path, so the caption shows the bare host name.
    addCaption(addSection(), captionText(core::resolveDashboardURL().host()));
}

QString SharingPane::captionText(const QString& dashboardHost) {
    return QStringLiteral("Shared prompts get a public URL at ") + dashboardHost +
           QStringLiteral("/share/<token>. Password-protect a link from the prompt's Share sheet.");
}

} // namespace cadrel::app
