/*
 * Checks that the stored appearance mode reaches the theme as soon as the two are bound, and that
 * later changes of the setting, or of the desktop's scheme in system mode, follow through the same
 * binding.
 */
#include "app/settings/AppearanceModeBinding.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "tests/theme/FakeColorSchemeSource.h"
#include "theme/ThemeController.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cadrel::app;
using cadrel::theme::Appearance;
using cadrel::theme::ColorScheme;

TEST(AppearanceModeBinding, TheStoredModeDrivesTheTheme) {
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that run after this one.
    const QPalette original = QApplication::palette();
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("p.json"));
    defaults.setString(SettingsKeys::appearanceMode, "dark");
    AppSettings settings(defaults);
    auto* desktop = new cadrel::test::FakeColorSchemeSource;
    // The desktop says light while the stored mode says dark, so the first dark result can only
    // come from the setting.
    desktop->set(ColorScheme::light);
    cadrel::theme::ThemeController theme(desktop);

    bindAppearanceMode(settings, theme);
    EXPECT_EQ(theme.appearance(), Appearance::dark);

    settings.setAppearanceMode(AppearanceMode::system); // the desktop's light scheme applies
    EXPECT_EQ(theme.appearance(), Appearance::light);
    desktop->set(ColorScheme::dark);
    EXPECT_EQ(theme.appearance(), Appearance::dark);

    settings.setAppearanceMode(AppearanceMode::light);
    EXPECT_EQ(theme.appearance(), Appearance::light);
    QApplication::setPalette(original);
}
