// The detail view built in one appearance follows a switch to the other: every view inside its
// scrolling content draws from the new palette, not the one it was built with.
#include "app/detail/DetailHeader.h"
#include "app/detail/DetailTagsSection.h"
#include "app/detail/PromptTextPanel.h"
#include "tests/detail/DetailFixture.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <QApplication>

namespace cadrel::test {
namespace {

class DetailAppearanceTest : public DetailFixture {};

TEST_F(DetailAppearanceTest, ContentFollowsALightDarkSwitch) {
    const QPalette original = QApplication::palette();
    QApplication::setPalette(theme::SystemColors::lightPalette());
    QWidget window;
    auto* detail = new app::PromptDetailView(
        services(), store->prompt(alpha), [] {}, &window);
    window.resize(900, 800);
    window.show();
    QWidget* content = detail->findChild<QWidget*>(QStringLiteral("detailContent"));
    ASSERT_NE(content, nullptr);
    const QList<QWidget*> inside = {content, detail->findChild<app::DetailHeader*>(),
                                    detail->findChild<app::PromptTextPanel*>(),
                                    detail->findChild<app::DetailTagsSection*>()};

    for (const theme::Appearance appearance : {theme::Appearance::dark, theme::Appearance::light}) {
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        QApplication::processEvents();
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        EXPECT_EQ(content->palette().color(QPalette::Window),
                  theme::MacDesignTokens::surfaceRaised().resolve(appearance));
        for (QWidget* view : inside) {
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->palette().color(QPalette::WindowText), text) << view->metaObject()->className();
        }
    }
    QApplication::setPalette(original);
}

} // namespace
} // namespace cadrel::test
