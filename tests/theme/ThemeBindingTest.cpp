#include "theme/ThemeBinding.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace cadrel::theme;

// A view that paints its own background through a style sheet has its palette pinned by the
// sheet; bound to the application it still follows a switch of appearance both ways.
TEST(ThemeBinding, StyledViewFollowsTheApplicationsAppearance) {
    const QPalette original = QApplication::palette();
    QApplication::setPalette(SystemColors::lightPalette());
    QWidget window;
    auto* view = new QWidget(&window);
    view->setObjectName(QStringLiteral("styled"));
    std::optional<Appearance> drawnFor;
    ThemeBinding::bindApplication(view, [&] {
        drawnFor = appearanceOf(QApplication::palette());
        const QString fill =
            *drawnFor == Appearance::dark ? QStringLiteral("#202020") : QStringLiteral("#ffffff");
        view->setStyleSheet(QStringLiteral("#styled { background: %1; }").arg(fill));
    });
    window.show();
    EXPECT_EQ(drawnFor, Appearance::light);

    QApplication::setPalette(SystemColors::darkPalette());
    EXPECT_EQ(drawnFor, Appearance::dark);
    EXPECT_EQ(view->palette().color(QPalette::Window), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(appearanceOf(view), Appearance::dark);

    QApplication::setPalette(SystemColors::lightPalette());
    EXPECT_EQ(drawnFor, Appearance::light);
    EXPECT_EQ(appearanceOf(view), Appearance::light);
    QApplication::setPalette(original);
}
