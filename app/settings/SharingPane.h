#pragma once

#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsServices.h"

namespace cadrel::app {

// "Sharing": the defaults of new share links and where public links point.
class SharingPane : public SettingsForm {
    Q_OBJECT
public:
    explicit SharingPane(SettingsServices services, QWidget* parent = nullptr);

    // "Shared prompts get a public URL at <host>/share/<token>. …"
    static QString captionText(const QString& dashboardHost);
};

} // namespace cadrel::app
