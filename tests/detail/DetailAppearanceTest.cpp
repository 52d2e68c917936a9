// The detail view built in one appearance follows a switch to the other: every view inside its
// scrolling content draws from the new palette, not the one it was built with.
#include "app/detail/DetailHeader.h"
#include "app/detail/DetailTagsSection.h"
#include "app/detail/DetailTexts.h"
#include "app/detail/PromptTextPanel.h"
#include "tests/detail/DetailFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/theme/Contrast.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

namespace cadrel::test {
namespace {

class DetailAppearanceTest : public DetailFixture {
protected:
    // The first prompt's detail view in a window, built in light.
    app::PromptDetailView* showInLight(QWidget& window) {
        QApplication::setPalette(theme::SystemColors::lightPalette());
        auto* detail = new app::PromptDetailView(
            services(), store->prompt(alpha), [] {}, &window);
        window.resize(900, 800);
        window.show();
        return detail;
    }
    void TearDown() override {
        QApplication::setPalette(m_original);
        DetailFixture::TearDown();
    }

private:
    const QPalette m_original = QApplication::palette();
};

TEST_F(DetailAppearanceTest, ContentFollowsALightDarkSwitch) {
    QWidget window;
    app::PromptDetailView* detail = showInLight(window);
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
        // Copy and Edit, small blue words on the blue tint: 4.5:1 in both appearances.
        for (const char* name : {"copy", "edit"}) {
            auto* button = detail->findChild<QToolButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            button->ensurePolished();
            const QColor words = button->palette().color(QPalette::ButtonText);
            for (const QColor& ground : {QApplication::palette().color(QPalette::Window),
                                         theme::MacDesignTokens::surface().resolve(appearance),
                                         theme::MacDesignTokens::surfaceRaised().resolve(appearance)})
                EXPECT_GE(contrast(words, over(theme::MacDesignTokens::blueTint(), ground)), 4.5) << name;
        }
        // The variable count ("2 vars"), small indigo words on the indigo tint, as painted.
        auto* variables = detail->findChild<QToolButton*>(QStringLiteral("variablesChip"));
        ASSERT_NE(variables, nullptr);
        ASSERT_TRUE(variables->isVisible());
        const QImage image = window.grab().toImage();
        const QRect chip(variables->mapTo(&window, QPoint(0, 0)), variables->size());
        EXPECT_GE(textContrast(image, chip.adjusted(3, 2, -3, -2)), 4.5)
            << (appearance == theme::Appearance::dark ? "dark" : "light");
        // A {{variable}} in the body, indigo words on the indigo tint, as painted.
        auto* body = detail->findChild<QPlainTextEdit*>(QStringLiteral("promptBody"));
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(body->isVisible());
        const int from = int(body->toPlainText().indexOf(QStringLiteral("{{topic}}")));
        ASSERT_GE(from, 0);
        QTextCursor cursor(body->document());
        cursor.setPosition(from);
        const QRect start = body->cursorRect(cursor);
        cursor.setPosition(from + 9);
        const QRect end = body->cursorRect(cursor);
        const QRect variable(body->viewport()->mapTo(&window, start.topLeft()),
                             body->viewport()->mapTo(&window, QPoint(end.left(), start.bottom())));
        EXPECT_GE(textContrast(image, variable.adjusted(1, 1, -1, -1)), 4.5)
            << "{{topic}} " << (appearance == theme::Appearance::dark ? "dark" : "light");
        // The Playground button's bolt says what the button does: it stands out at 3:1 from the
        // button's orange tint.
        auto* playground = detail->findChild<QToolButton*>(QStringLiteral("playground"));
        ASSERT_NE(playground, nullptr);
        const QRect bolt(playground->mapTo(&window, QPoint(0, 0)), playground->size());
        EXPECT_GE(textContrast(image, bolt.adjusted(4, 4, -4, -4)), 3.0)
            << "bolt " << (appearance == theme::Appearance::dark ? "dark" : "light");
    }
}

// The tinted marks of the action bar (the favourite star, the AI tools' sparkles, the evaluation's
// chart, the Playground's bolt) are drawn in their colours' text shades: as painted, each reads at
// 4.5:1 on its button's tint in light and dark.
TEST_F(DetailAppearanceTest, TheActionBarsMarksReadOnTheirTints) {
    QWidget window;
    app::PromptDetailView* detail = showInLight(window);
    auto* favorite = detail->findChild<QToolButton*>(QStringLiteral("favorite"));
    ASSERT_NE(favorite, nullptr);
    QSignalSpy saved(detail, &app::PromptDetailView::workFinished);
    QTest::mouseClick(favorite, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return favorite->toolTip() == app::DetailTexts::favoriteToolTip(true); }));
    // The save behind the star ends (the service is not there) before the view goes.
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }));

    for (const theme::Appearance appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        for (const char* name : {"favorite", "variants", "evaluate", "playground"}) {
            auto* button = detail->findChild<QToolButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            const QRect mark(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_GE(textContrast(image, mark.adjusted(4, 4, -4, -4)), 4.5)
                << name << (appearance == theme::Appearance::dark ? " dark" : " light");
        }
    }
}

} // namespace
} // namespace cadrel::test
