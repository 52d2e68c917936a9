// Addresses taken from sample outputs reach the desktop opener only as web (and, for the markdown
// reader's links, mail) addresses, whichever control hands them over.
#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/GrokImagineView.h"
#include "app/outputs/ImageOutputView.h"
#include "app/outputs/ImageTile.h"
#include "app/outputs/LinkPreviewCard.h"
#include "app/outputs/MarkdownImageBlock.h"
#include "app/outputs/OutputActions.h"
#include "app/outputs/RemoteImageLoader.h"
#include "tests/support/DesktopOpenerSpy.h"
#include "tests/support/StandInDesktop.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

using namespace cadrel::app;
namespace ON = cadrel::core::OutputNormalizer;
using cadrel::test::DesktopOpenerSpy;

namespace {

// Addresses someone else's output may carry that the desktop would hand to a file share, a
// terminal, an editor or this application itself.
const char* const kRefused[] = {
    "javascript:alert(1)", "vbscript:msgbox(1)",       "smb://host/share",
    "ssh://host",          "ftp://host/file",          "vscode://file/etc/passwd",
    "file:///etc/passwd",  "cadrel://reset?token=abc", "not a url",
};

class OutputLinks : public ::testing::Test {
protected:
    QNetworkAccessManager network;
    QTemporaryDir cache;
    RemoteImageLoader loader{&network, cache.path()};
    DesktopOpenerSpy opener;

    // Each address in turn through `open`; what reached the desktop, in order.
    template <typename Open> QList<QUrl> openEach(const QStringList& addresses, Open open) {
        opener.clear();
        for (const QString& address : addresses)
            open(address);
        return opener.opened();
    }
};

QStringList refusedAnd(std::initializer_list<const char*> more) {
    QStringList all;
    for (const char* text : kRefused)
        all << QString::fromUtf8(text);
    for (const char* text : more)
        all << QString::fromUtf8(text);
    return all;
}

// Opens `owner`'s context menu, triggers the item called `text` when it is enabled and closes the
// menu; whether the item was enabled.
bool chooseFromMenu(QWidget* owner, const QString& text) {
    bool enabled = false;
    QTimer::singleShot(0, owner, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                enabled = action->isEnabled();
                action->trigger();
            }
        }
        menu->close();
    });
    emit owner->customContextMenuRequested(QPoint(5, 5));
    return enabled;
}

} // namespace

TEST_F(OutputLinks, OnlyWebAddressesReachTheDesktop) {
    const QStringList addresses = refusedAnd({"https://a.test/x", "http://b.test", "mailto:c@d.test"});
    QWidget from;
    EXPECT_EQ(openEach(addresses, [&](const QString& a) { OutputActions::openInBrowser(a, &from); }),
              (QList<QUrl>{QUrl("https://a.test/x"), QUrl("http://b.test")}));
}

// No web browser is set up: the desktop's opener says that nothing could open an address.
class OutputLinksWithoutBrowser : public ::testing::Test {
protected:
    cadrel::test::StandInDesktop desktop{3};
    QNetworkAccessManager network;
    QTemporaryDir cache;
    RemoteImageLoader loader{&network, cache.path()};
    QWidget window;
};

// With no web browser set up, a link card says so with the address to copy, over its window.
TEST_F(OutputLinksWithoutBrowser, ALinkNoBrowserCouldOpenIsSaidWithItsAddress) {
    ON::LinkItem item;
    item.url = "https://a.test/x?q=1";
    auto* card = new LinkPreviewCard(loader, item, 0, &window);
    card->resize(card->sizeHint());
    window.show();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, 10));
    const auto told = cadrel::test::StandInDesktop::waitForUnopened();
    EXPECT_EQ(told.text, "No web browser could be opened. The page is at:\nhttps://a.test/x?q=1");
    EXPECT_EQ(told.over, &window);
    EXPECT_EQ(desktop.opened(), QStringList{"https://a.test/x?q=1"});
}

// A long address in that box is broken at any character, so each line is full and none ends at a
// "?" or "/" as if the address ended there; past a few lines it scrolls. The box over a 1024x700
// window keeps the width it has for a short address and grows by those few lines at most, the
// window keeps its size, and the address stays whole and selectable.
TEST_F(OutputLinksWithoutBrowser, ALongAddressWrapsAnywhereAndLeavesTheBoxItsSize) {
    window.resize(1024, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto openBox = [&](const QString& address) -> QDialog* {
        ON::LinkItem item;
        item.url = address;
        auto* card = new LinkPreviewCard(loader, item, 0, &window);
        card->resize(card->sizeHint());
        card->show();
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, 10));
        QDialog* box = nullptr;
        cadrel::test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QDialog*>(top);
                    found && found->isVisible() && found->windowTitle() == "Couldn't Open Link")
                    box = found;
            return box != nullptr;
        });
        delete card;
        return box;
    };
    QDialog* shortBox = openBox("https://a.test/x?q=1");
    ASSERT_NE(shortBox, nullptr);
    const QSize shortSize = shortBox->size();
    shortBox->close();
    ASSERT_TRUE(
        cadrel::test::waitUntil([&] { return QApplication::topLevelWidgets().count(shortBox) == 0; }));

    const QString address = "https://a.test/gallery/2026/picture?id=" + QString(3000, u'a') + "&size=/large";
    QPointer<QDialog> box = openBox(address);
    ASSERT_FALSE(box.isNull());
    auto* shown = box->findChild<QPlainTextEdit*>("address");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(
        cadrel::test::waitUntil([&] { return shown->document()->firstBlock().layout()->lineCount() > 1; }));
    EXPECT_EQ(box->width(), shortSize.width());
    EXPECT_LE(box->height(), shortSize.height() + 4 * shown->fontMetrics().lineSpacing());
    EXPECT_EQ(window.size(), QSize(1024, 700));
    EXPECT_EQ(cadrel::test::StandInDesktop::unopenedText(*box),
              "No web browser could be opened. The page is at:\n" + address);
    EXPECT_TRUE(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_GT(shown->document()->firstBlock().layout()->lineAt(0).textLength(), address.indexOf(u'?') + 1)
        << "the first line runs on past the question mark";
    EXPECT_GT(shown->verticalScrollBar()->maximum(), 0) << "the rest of the address scrolls";
    box->close();
}

TEST_F(OutputLinks, MarkdownLinksOpenWebAddressesOnly) {
    AutoHeightTextView view;
    const QStringList addresses = refusedAnd({"https://a.test/x", "mailto:c@d.test"});
    EXPECT_EQ(openEach(addresses, [&](const QString& a) { emit view.anchorClicked(QUrl(a)); }),
              (QList<QUrl>{QUrl("https://a.test/x")}));
}

TEST_F(OutputLinks, LinkCardsOpenWebAddressesOnly) {
    const QStringList addresses = refusedAnd({"mailto:c@d.test", "https://a.test/x"});
    const QList<QUrl> opened = openEach(addresses, [&](const QString& a) {
        ON::LinkItem item;
        item.url = a;
        LinkPreviewCard card(loader, item, 0);
        card.resize(card.sizeHint());
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(10, 10));
    });
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://a.test/x")});
}

TEST_F(OutputLinks, ImageAndGrokImagineMenusOfferOpeningForWebAddressesOnly) {
    for (const QString& address : refusedAnd({"mailto:c@d.test", "https://a.test/x.png"})) {
        const bool web = address.startsWith(QLatin1String("https:"));
        opener.clear();
        ImageOutputView images(loader, {ON::ImageItem{address, QString()}});
        images.show();
        EXPECT_EQ(chooseFromMenu(images.tiles().at(0), QStringLiteral("Open in Browser")), web)
            << address.toStdString();
        ON::GrokImagineItem post;
        post.url = address;
        GrokImagineView grok(loader, {post});
        grok.show();
        EXPECT_EQ(chooseFromMenu(grok.tiles().at(0), QStringLiteral("Open in Browser")), web)
            << address.toStdString();
        EXPECT_EQ(opener.opened().size(), web ? 2 : 0) << address.toStdString();
    }
}

TEST_F(OutputLinks, AFailedMarkdownImageOpensOnlyAWebAddress) {
    const QList<QUrl> opened = openEach(refusedAnd({"https://a.test/x.png"}), [&](const QString& a) {
        MarkdownImageBlock block(loader, QString(), a);
        for (QPushButton* button : block.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Open URL"))
                button->click();
    });
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://a.test/x.png")});
}
