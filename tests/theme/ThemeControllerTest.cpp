/*
 * Drives ThemeController with a fake desktop source and compares three things: the appearance it
 * reports, the signals it sends and the palette the application ends up with. The palette is
 * shared by the whole process, so the fixture saves it before a test body runs and puts it back
 * afterwards. The last two tests look at the portal source alone, its mapping of values and its
 * state without a bus, and need no fixture.
 */
#include "theme/ThemeController.h"
#include "tests/theme/FakeColorSchemeSource.h"
#include "theme/PortalColorSchemeSource.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace cadrel::theme;
using cadrel::test::FakeColorSchemeSource;

namespace {

// Every case leaves the application's palette as it found it.
class ThemeControllerTest : public ::testing::Test {
protected:
    void TearDown() override { QApplication::setPalette(m_original); }
    // Initialised when the fixture is built, so before the test body creates a controller that may
    // replace the palette. That controller is a local of the body and is gone by the time TearDown
    // restores this value.
    QPalette m_original = QApplication::palette();
};

// Reads the application's palette rather than asking the controller, so a test sees whether the
// appearance was really applied.
Appearance applicationAppearance() {
    return appearanceOf(QApplication::palette());
}

} // namespace

TEST_F(ThemeControllerTest, ForcedAppearanceWinsOverTheDesktop) {
    auto* source = new FakeColorSchemeSource;
    // Set before the controller exists, so the controller has to ask for the current scheme itself
    // and not wait for a change.
    source->set(ColorScheme::light);
    ThemeController controller(source);
    EXPECT_EQ(controller.appearance(), Appearance::light);

    QSignalSpy changed(&controller, &ThemeController::appearanceChanged);
    controller.setPreferredAppearance(Appearance::dark);
    EXPECT_EQ(controller.appearance(), Appearance::dark);
    EXPECT_EQ(applicationAppearance(), Appearance::dark);
    ASSERT_EQ(changed.size(), 1);

    source->set(ColorScheme::light); // the desktop cannot override a forced choice
    EXPECT_EQ(controller.appearance(), Appearance::dark);
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(ThemeControllerTest, SystemModeFollowsTheDesktopScheme) {
    auto* source = new FakeColorSchemeSource;
    ThemeController controller(source);
    QSignalSpy changed(&controller, &ThemeController::appearanceChanged);

    source->set(ColorScheme::dark);
    EXPECT_EQ(controller.appearance(), Appearance::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              SystemColors::darkPalette().color(QPalette::Window));

    source->set(ColorScheme::light);
    EXPECT_EQ(controller.appearance(), Appearance::light);
    EXPECT_EQ(applicationAppearance(), Appearance::light);
    // One signal for dark and one for light; the spy was attached after construction, so the
    // starting appearance is not counted.
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(ThemeControllerTest, NoDesktopPreferenceKeepsThePlatformPalette) {
    const QColor platformWindow = QApplication::palette().color(QPalette::Window);
    auto* source = new FakeColorSchemeSource;
    ThemeController controller(source);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), platformWindow);
    // Holds on a light and on a dark platform alike, since both sides are compared with each other
    // and not with a fixed appearance.
    EXPECT_EQ(controller.appearance(), applicationAppearance());

    // Forcing dark first replaces the palette, so that going back to the system has something to
    // undo.
    controller.setPreferredAppearance(Appearance::dark);
    controller.setPreferredAppearance(std::nullopt); // back to "system": the platform's palette again
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), platformWindow);
}

TEST(PortalColorScheme, PortalValuesMapToSchemes) {
    EXPECT_EQ(PortalColorSchemeSource::fromPortalValue(1u), ColorScheme::dark);
    EXPECT_EQ(PortalColorSchemeSource::fromPortalValue(2u), ColorScheme::light);
    EXPECT_EQ(PortalColorSchemeSource::fromPortalValue(0u), ColorScheme::noPreference);
    // An unknown number and a value of the wrong type both fall back to no preference.
    EXPECT_EQ(PortalColorSchemeSource::fromPortalValue(7u), ColorScheme::noPreference);
    EXPECT_EQ(PortalColorSchemeSource::fromPortalValue(QString("dark")), ColorScheme::noPreference);
    // Read() answers with the value wrapped twice.
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))));
    EXPECT_EQ(PortalColorSchemeSource::fromPortalValue(wrapped), ColorScheme::dark);
}

TEST(PortalColorScheme, WithoutASessionBusThereIsNoPreference) {
    // A connection name that was never opened gives a disconnected QDBusConnection, which the
    // source must accept in its constructor.
    PortalColorSchemeSource source(QDBusConnection(QStringLiteral("cadrel-no-bus")));
    EXPECT_EQ(source.colorScheme(), ColorScheme::noPreference);
}
