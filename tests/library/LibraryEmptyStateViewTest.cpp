#include "app/library/LibraryEmptyStateView.h"
#include "app/library/WelcomeButton.h"
#include "app/library/WelcomeHint.h"
#include "theme/BrandLogo.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QTest>

namespace cadrel::test {
namespace {

using app::WelcomeButton;
namespace Tokens = theme::MacDesignTokens;

app::LibraryEmptyState welcomeState(QStringList* ran) {
    app::LibraryEmptyState state;
    state.kind = app::LibraryEmptyState::Kind::firstRunSignedIn;
    state.onCreate = [ran] { ran->append("create"); };
    state.onImport = [ran] { ran->append("import"); };
    state.onTemplates = [ran] { ran->append("templates"); };
    state.onGenerate = [ran] { ran->append("generate"); };
    return state;
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QList<WelcomeButton*> buttons(QWidget* view, WelcomeButton::Look look) {
    QList<WelcomeButton*> result;
    for (WelcomeButton* button : view->findChildren<WelcomeButton*>()) {
        if (button->look() == look)
            result.append(button);
    }
    return result;
}

QRect frameIn(QWidget* widget, QWidget* view) {
    return {widget->mapTo(view, QPoint()), widget->size()};
}

// How many pixels of `widget`, as painted, are within a small distance of `color`.
int pixelsNear(QWidget* widget, const QColor& color) {
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                         std::abs(c.blue() - color.blue()) <
                     40;
        }
    return count;
}

// The welcome draws the logo rounded on its shadows, the hot key in a keycap, "New Prompt" white on
// the blue, "Generate with AI" with indigo sparkles on the surface, and the three quick links as
// tiles with their symbols sharing one row of at most 480 where the column has room, one above
// the other where it has not. Light and dark alike; every action still calls its callback.
TEST(LibraryEmptyStateViewTest, TheWelcomeDrawsItsLookAndSharesTheLinkRowWhereItFits) {
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? theme::SystemColors::darkPalette()
                                      : theme::SystemColors::lightPalette());
        QStringList ran;
        app::LibraryEmptyStateView view(welcomeState(&ran));
        view.resize(720, 640);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();

        const auto* logo = view.findChild<theme::BrandLogo*>();
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->size(), QSize(88, 88));
        EXPECT_TRUE(qobject_cast<QGraphicsDropShadowEffect*>(logo->graphicsEffect()));
        EXPECT_TRUE(qobject_cast<QGraphicsDropShadowEffect*>(logo->parentWidget()->graphicsEffect()));

        auto* hint = view.findChild<app::WelcomeHint*>();
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->key(), "Ctrl+Shift+Space");
        EXPECT_TRUE(hint->text().contains("Press Ctrl+Shift+Space from anywhere"));
        EXPECT_LE(hint->width(), 360);
        EXPECT_TRUE(QRectF(hint->rect()).contains(hint->keycapRect()));
        EXPECT_GT(hint->height(), hint->fontMetrics().height()); // wrapped, not cut to one line

        const QList<WelcomeButton*> accent = buttons(&view, WelcomeButton::Look::accent);
        const QList<WelcomeButton*> outlined = buttons(&view, WelcomeButton::Look::outlined);
        ASSERT_EQ(accent.size(), 1);
        ASSERT_EQ(outlined.size(), 1);
        EXPECT_EQ(accent.first()->text(), "New Prompt");
        EXPECT_EQ(accent.first()->symbol(), "plus");
        EXPECT_EQ(accent.first()->height(), 30);
        EXPECT_EQ(accent.first()->groundColor(), Tokens::blueFill());
        EXPECT_GT(pixelsNear(accent.first(), Tokens::blueFill()), accent.first()->width() * 20);
        EXPECT_GT(pixelsNear(accent.first(), Qt::white), 20);
        EXPECT_EQ(outlined.first()->text(), "Generate with AI");
        EXPECT_EQ(outlined.first()->symbol(), "sparkles");
        EXPECT_EQ(outlined.first()->groundColor(),
                  Tokens::surface().resolve(dark ? theme::Appearance::dark : theme::Appearance::light));
        EXPECT_GT(pixelsNear(outlined.first(), Tokens::indigo()), 5);

        const QList<WelcomeButton*> tiles = buttons(&view, WelcomeButton::Look::tile);
        ASSERT_EQ(tiles.size(), 3);
        QStringList symbols;
        for (const WelcomeButton* tile : tiles)
            symbols << tile->symbol();
        EXPECT_EQ(symbols, (QStringList{"folder", "curlybraces", "globe"}));
        // One row, equal shares, centred in the column.
        const QRect first = frameIn(tiles.at(0), &view);
        const QRect last = frameIn(tiles.at(2), &view);
        for (WelcomeButton* tile : tiles) {
            const QRect frame = frameIn(tile, &view);
            EXPECT_EQ(frame.top(), first.top());
            EXPECT_NEAR(frame.width(), first.width(), 1);
            EXPECT_GE(frame.width(), tile->sizeHint().width());
        }
        // 480, or what three whole titles need where the desktop's font sets them wider.
        int widest = 0;
        for (const WelcomeButton* tile : tiles)
            widest = std::max(widest, tile->sizeHint().width());
        EXPECT_EQ(last.right() - first.left() + 1, std::max(480, 3 * widest + 2 * 8));
        EXPECT_NEAR(first.left(), view.width() - 1 - last.right(), 1);

        // A column without room for three shares stacks them, each whole.
        view.resize(360, 700);
        settle();
        for (int i = 0; i < tiles.size(); ++i) {
            const QRect frame = frameIn(tiles.at(i), &view);
            EXPECT_TRUE(view.rect().contains(frame));
            EXPECT_GE(frame.width(), tiles.at(i)->sizeHint().width());
            if (i > 0) {
                EXPECT_EQ(frame.left(), frameIn(tiles.at(i - 1), &view).left());
                EXPECT_GT(frame.top(), frameIn(tiles.at(i - 1), &view).bottom());
            }
        }

        for (WelcomeButton* button : view.findChildren<WelcomeButton*>())
            button->click();
        EXPECT_EQ(ran, (QStringList{"create", "generate", "import", "import", "templates"}));
    }
    QApplication::setPalette(before);
}

} // namespace
} // namespace cadrel::test
