/*
 * Exercises the output widgets through GoogleTest: link cards, image and tile grids, the lightbox,
 * markdown, code blocks, mixed blocks and the view that picks a renderer by output type. Most
 * cases build real widgets around the fixture's shared image loader, drive them with clicks, keys
 * or setters, then read back text, geometry, child widgets or the clipboard. Work that finishes
 * later, such as timers, delayed parsing and layout, is awaited by a signal spy or by polling, so
 * those cases depend on a running event loop. The clipboard and the application's event filters
 * are shared by the whole process, so a case sets them up itself before it reads them.
 */
#include "app/outputs/AdaptiveGridLayout.h"
#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/CodeBlockView.h"
#include "app/outputs/CopyConfirmation.h"
#include "app/outputs/GrokImagineView.h"
#include "app/outputs/ImageLightbox.h"
#include "app/outputs/ImageOutputView.h"
#include "app/outputs/ImageTile.h"
#include "app/outputs/LightboxState.h"
#include "app/outputs/LinkCardGrid.h"
#include "app/outputs/LinkPreviewCard.h"
#include "app/outputs/LinksOutputView.h"
#include "app/outputs/MarkdownHtml.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/MixedBlocksEditor.h"
#include "app/outputs/MixedOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "app/outputs/TextCard.h"
#include "core/output/MarkdownParser.h"
#include "tests/support/WaitUntil.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace cadrel::app;
using cadrel::core::OutputType;
namespace ON = cadrel::core::OutputNormalizer;

namespace {

class Widgets : public ::testing::Test {
protected:
    QNetworkAccessManager network;
    QTemporaryDir cache;
    // Must stay the last member: it is built from the network manager's address and the cache
    // path, so both have to exist first, and being destroyed first it never outlives either of
    // them.
    RemoteImageLoader loader{&network, cache.path()};
};

// Sets the address alone. Title, description and favicon keep their defaults, so a case that needs
// one of them present assigns it afterwards.
ON::LinkItem link(const char* url) {
    ON::LinkItem item;
    item.url = QString::fromUtf8(url);
    return item;
}

// Gives each image its own address, numbered from 0, on the loopback host, so any request made for
// a tile stays on this machine. A count of 0 gives an empty list.
QList<ON::ImageItem> images(int count) {
    QList<ON::ImageItem> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("https://127.0.0.1:1/%1.png").arg(i), QString()});
    return out;
}

// Milliseconds until the confirmation turns off, measured from `since`.
qint64 msUntilOff(CopyConfirmation* confirmation, const QElapsedTimer& since) {
    // The confirmation ends from the event loop, which only runs inside the wait below, so the
    // change cannot slip past between creating the spy and waiting on it.
    QSignalSpy changed(confirmation, &CopyConfirmation::copiedChanged);
    while (confirmation->isCopied()) {
        // Five seconds without a signal gives -1, which fails the callers' lower bound instead of
        // hanging the run. The loop asks isCopied() again after each signal, because a change
        // alone does not say which way it went.
        if (!changed.wait(5000))
            return -1;
    }
    return since.elapsed();
}

} // namespace

TEST_F(Widgets, LinkCountTextAndCopyAll) {
    EXPECT_EQ(LinksOutputView::countText(0), QStringLiteral("0 links"));
    EXPECT_EQ(LinksOutputView::countText(1), QStringLiteral("1 link"));
    EXPECT_EQ(LinksOutputView::countText(2), QStringLiteral("2 links"));

    // The third entry is no valid address, yet it is counted and copied like the others, in the
    // order given.
    LinksOutputView view(loader, {link("https://a.test/x"), link("https://b.test"), link("not a url")});
    EXPECT_EQ(view.countLabelText(), QStringLiteral("3 links"));
    EXPECT_EQ(view.copyAllButton()->text(), QStringLiteral("Copy all"));
    view.copyAllButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("https://a.test/x\nhttps://b.test\nnot a url"));
    // An exact match on the format list: an added HTML or address-list flavour would change what
    // other applications paste, and would fail here.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_TRUE(view.isCopiedAll());
    EXPECT_EQ(view.copyAllButton()->text(), QStringLiteral("Copied"));

    LinksOutputView empty(loader, {});
    EXPECT_EQ(empty.countLabelText(), QStringLiteral("0 links"));
    // The clipboard still holds the three addresses from above, so the empty text shows that
    // copying an empty list replaces the old contents rather than leaving them.
    empty.copyAll();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

TEST_F(Widgets, LinkCardsDeriveHostTitleAndPosition) {
    ON::LinkItem titled = link("https://www.a.test/docs");
    // A title that is present but empty is kept as it is. Only an absent title falls back, first
    // to the host and, when the address has none, to the address itself.
    titled.title = QString();
    EXPECT_EQ(LinkPreviewCard::titleText(titled), QString());
    EXPECT_EQ(LinkPreviewCard::hostText(titled), QStringLiteral("www.a.test"));
    EXPECT_EQ(LinkPreviewCard::titleText(link("https://b.test/")), QStringLiteral("b.test"));
    EXPECT_EQ(LinkPreviewCard::titleText(link("not a url")), QStringLiteral("not a url"));
    // Unlike the title, a favicon that is present but empty counts as missing and gives way to the
    // service address.
    ON::LinkItem emptyFavicon = link("https://c.test");
    emptyFavicon.favicon = QString();
    EXPECT_EQ(LinkPreviewCard::faviconAddress(emptyFavicon), emptyFavicon.faviconServiceURL());

    // Qt tool tips switch to rich text when their content looks like HTML, so the address has to
    // be escaped before it goes in.
    LinkPreviewCard tagged(loader, link("<b>x</b>"), 0);
    EXPECT_TRUE(tagged.toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")))
        << "the address stays text";

    LinkPreviewCard card(loader, link("https://a.test/x"), 0);
    card.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://a.test/x"));
    EXPECT_TRUE(card.isCopied());
}

TEST_F(Widgets, ALinkCardsHeightIsKnownBeforeItIsMade) {
    const QString longText =
        QStringLiteral("A long text that wraps over more lines than a card gives it, ").repeated(4);
    // The cases vary what can change a card's height: absent, empty and short texts, texts too
    // long for their lines, and explicit line breaks.
    const struct {
        const char* url;
        std::optional<QString> title, description;
    } cases[] = {
        {"https://a.test", {}, {}},
        {"https://a.test/a/deep/path?with=query", {}, {}},
        {"not a url", QString(), QString()},
        {"https://a.test/x", QStringLiteral("Short title"), QStringLiteral("Short description")},
        {"https://a.test/x", longText, longText},
        {"https://a.test", QStringLiteral("two\nlines"), QStringLiteral("line\nbreaks\nthree")},
    };
    for (const auto& c : cases) {
        ON::LinkItem item = link(c.url);
        item.title = c.title;
        item.description = c.description;
        const LinkPreviewCard card(loader, item, 0);
        // heightFor() works from the item alone, so a layout can reserve space before a card
        // exists. It has to agree with the real card at the fixed width; a change to the card's
        // fonts, margins or line limits needs the same change there.
        EXPECT_EQ(LinkPreviewCard::heightFor(item), card.heightForWidth(LinkPreviewCard::kWidth))
            << c.url << " " << c.title.value_or(QString()).left(20).toStdString();
    }

    // The position badge holds its whole number, however many digits it has.
    for (int index : {0, 9999}) {
        const LinkPreviewCard card(loader, link("https://a.test"), index);
        const auto* badge = card.findChild<QWidget*>(QStringLiteral("positionBadge"));
        ASSERT_NE(badge, nullptr);
        // The badge shows the index plus one, so 9999 has to fit the five digits of 10000. The
        // measuring font here has to match the one the badge draws with, or the comparison means
        // little.
        const int needed = QFontMetrics(cadrel::theme::TextStyles::systemFont(10, QFont::DemiBold))
                               .horizontalAdvance(QString::number(index + 1));
        // Strictly wider than the digits, so some room is left at the sides, while the height
        // stays 20 whatever the number.
        EXPECT_GT(badge->width(), needed) << index;
        EXPECT_EQ(badge->height(), 20);
    }
}

TEST(CopyConfirmationTiming, EndsOneAndAHalfSecondsAfterTheFirstActivation) {
    CopyConfirmation confirmation;
    QElapsedTimer clock;
    clock.start();
    confirmation.trigger();
    EXPECT_TRUE(confirmation.isCopied());
    const qint64 single = msUntilOff(&confirmation, clock);
    // The expected time is 1500 ms. The lower bound allows for a timer that fires slightly early,
    // the upper one for a busy machine.
    EXPECT_GE(single, 1450);
    EXPECT_LT(single, 2400);

    clock.restart();
    confirmation.trigger();
    // Fires while msUntilOff() is running the event loop. If the second activation restarted the
    // period, the end would come at about 1000 + 1500 = 2500 ms, beyond the 2400 limit below; left
    // alone, it still comes near 1500.
    QTimer::singleShot(1000, &confirmation, [&] { confirmation.trigger(); });
    const qint64 twice = msUntilOff(&confirmation, clock);
    EXPECT_GE(twice, 1450);
    EXPECT_LT(twice, 2400) << "the second activation does not extend the first one's confirmation";
}

TEST_F(Widgets, CodeBlockCopiesExactlyTheCodeAndConfirms) {
    // Leading and trailing spaces and the blank line are there on purpose: trimming or
    // reformatting on the way to the clipboard would change them.
    CodeBlockView code(QString(), QStringLiteral("  let x = 1\n\nprint(x)  "));
    EXPECT_EQ(code.copyButton()->text(), QStringLiteral("Copy"));
    code.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("  let x = 1\n\nprint(x)  "));
    EXPECT_EQ(code.copyButton()->text(), QStringLiteral("Copied"));
    // Created after the click, so the switch to "Copied" is already past and the signal waited for
    // is the one that ends it.
    QSignalSpy changed(code.findChild<CopyConfirmation*>(), &CopyConfirmation::copiedChanged);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(code.copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(code.language(), QString());
}

TEST(LightboxStateRules, ClampsAtTheEndsAndCounts) {
    LightboxState state(5);
    EXPECT_FALSE(state.isOpen());
    state.open(1);
    EXPECT_EQ(state.counterText(), QStringLiteral("2 / 5"));
    // Two steps back from index 1: the first reaches 0 and the second has to stay there rather
    // than go negative or wrap to the last image.
    state.previous();
    state.previous();
    EXPECT_EQ(state.index(), 0);
    EXPECT_FALSE(state.canGoPrevious());
    state.open(4);
    state.next();
    EXPECT_EQ(state.index(), 4);
    EXPECT_FALSE(state.canGoNext());
    state.close();
    EXPECT_FALSE(state.isOpen());
    state.open(7);
    EXPECT_FALSE(state.isOpen()) << "an index past the end shows no lightbox";

    LightboxState single(1);
    // With one image there is nothing to step through, so the counter is empty instead of "1 / 1".
    single.open(0);
    EXPECT_EQ(single.counterText(), QString());
    EXPECT_FALSE(single.canGoPrevious());
    EXPECT_FALSE(single.canGoNext());
}

TEST_F(Widgets, LightboxKeysAndButtonsStepCloseAndClamp) {
    QWidget host;
    host.resize(800, 600);
    // Made before host.show(), so it becomes visible together with its parent. Being declared
    // after the host, it is also destroyed first, which keeps the host from deleting a stack
    // object.
    ImageOutputView view(loader, images(3), &host);
    host.show();
    view.openLightbox(0);
    ImageLightbox* box = view.lightbox();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), view.rect()) << "outside a scroll area the lightbox covers the image view";
    EXPECT_EQ(box->counterText(), QStringLiteral("1 / 3"));
    EXPECT_FALSE(box->previousButton()->isEnabled());
    QTest::keyClick(box, Qt::Key_Left);
    EXPECT_EQ(box->state().index(), 0);
    // Three steps from index 0 with three images: 1, 2, and then 2 again, as the last press is
    // clamped.
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Right);
    EXPECT_EQ(box->state().index(), 2);
    EXPECT_EQ(box->counterText(), QStringLiteral("3 / 3"));
    EXPECT_FALSE(box->nextButton()->isEnabled());
    box->previousButton()->click();
    EXPECT_EQ(box->counterText(), QStringLiteral("2 / 3"));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());

    view.openLightbox(1);
    // The box fetched at the first opening is used again, so this relies on the view keeping one
    // lightbox across openings. The point lies in the top left corner, away from the centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(box->isVisible()) << "a click on the backdrop closes";

    // Added after the host was shown, and Qt does not show such a child by itself. So only the
    // counter and the buttons are checked here, not visibility.
    ImageOutputView one(loader, images(1), &host);
    one.openLightbox(0);
    EXPECT_EQ(one.lightbox()->counterText(), QString());
    EXPECT_FALSE(one.lightbox()->previousButton()->isEnabled());
    EXPECT_FALSE(one.lightbox()->nextButton()->isEnabled());
}

namespace {

// Stands for a view behind the lightbox that takes the arrows application-wide (the detail view's
// tab keys do): it records and swallows every arrow it sees.
class ArrowTaker : public QObject {
public:
    int taken = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        // Key releases pass through, so one keyClick(), a press and a release, counts once. The
        // type check also has to come before the cast to QKeyEvent below.
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        ++taken;
        // Returning true stops the event here, so an arrow that reaches this filter never gets to
        // the widget it was sent to.
        return true;
    }
};

} // namespace

// While open the lightbox has the keyboard, even over a view that filters the application's keys.
TEST_F(Widgets, AnOpenLightboxKeepsTheArrowsFromTheViewBehind) {
    QWidget host;
    host.resize(800, 600);
    ImageOutputView view(loader, images(3), &host);
    host.show();
    ArrowTaker behind;
    // Qt runs the filter installed last first, so this one goes in before the lightbox opens.
    // Installed afterwards, it would take the arrows ahead of whatever opening the lightbox sets
    // up.
    qApp->installEventFilter(&behind);
    view.openLightbox(0);
    ImageLightbox* box = view.lightbox();
    QTest::keyClick(box, Qt::Key_Right);
    EXPECT_EQ(box->counterText(), QStringLiteral("2 / 3"));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(behind.taken, 0);
    QTest::keyClick(&host, Qt::Key_Right);
    EXPECT_EQ(behind.taken, 1) << "once closed, the keys go to the view behind again";
    qApp->removeEventFilter(&behind);
}

TEST_F(Widgets, GridColumnCountsAtGivenWidths) {
    // Grok Imagine and links: columns of 220-240 with 12 between, 2 of margin: 456 fits two.
    // Images: columns of exactly 220 with 12 between, 12 of margin: 476 fits two.
    const struct {
        // For n columns the width needed is 220n + 12(n - 1) plus both margins. Three take 660 +
        // 24 + 4 = 688 in the first two grids and 660 + 24 + 24 = 708 for images, and each limit
        // is tested beside a width that falls short of it.
        int width, grok, images;
    } cases[] = {{300, 1, 1}, {455, 1, 1}, {456, 2, 1}, {476, 2, 2},
                 {687, 2, 2}, {688, 3, 2}, {708, 3, 3}, {940, 4, 4}};
    QList<ON::GrokImagineItem> grokItems;
    for (int i = 0; i < 4; ++i)
        grokItems.append({QStringLiteral("g%1").arg(i), QString()});
    GrokImagineView grok(loader, grokItems);
    ImageOutputView imageView(loader, images(4));
    LinksOutputView links(loader, {link("a"), link("b"), link("c"), link("d")});
    for (const auto& c : cases) {
        EXPECT_EQ(grok.grid()->columnCount(c.width), c.grok) << c.width;
        EXPECT_EQ(links.grid()->columnCount(c.width), c.grok) << c.width;
        EXPECT_EQ(imageView.grid()->columnCount(c.width), c.images) << c.width;
    }
    // Laid out for real: at 456 the second tile stands beside the first, at 455 below it.
    grok.grid()->setGeometry(QRect(0, 0, 456, 2000));
    EXPECT_EQ(grok.tiles()[1]->y(), grok.tiles()[0]->y());
    // Left margin, first column, gap: 234. At 456 the columns get (456 - 4 - 12) / 2 = 220 each,
    // exactly their minimum.
    EXPECT_EQ(grok.tiles()[1]->x(), 2 + 220 + 12);
    EXPECT_EQ(grok.tiles()[0]->width(), 220);
    // One pixel less leaves 439 for two columns, under the 440 they need, so the grid drops to
    // one.
    grok.grid()->setGeometry(QRect(0, 0, 455, 2000));
    EXPECT_GT(grok.tiles()[1]->y(), grok.tiles()[0]->y());
}

TEST_F(Widgets, MarkdownViewOpensOnRenderedAndShowsSourceVerbatim) {
    const QString text = QStringLiteral("# Title\n\nSome **strong** text <img src=\"file:///etc/passwd\">\n\n"
                                        "```py\nprint(1)\n```\n");
    {
        // This view is left on the source tab and destroyed before the next one is made, so the
        // check below also shows that the choice of tab does not carry over to a new view.
        MarkdownOutputView first(loader, MarkdownOutputView::Scrolling::own);
        first.setText(text);
        EXPECT_EQ(first.tab(), MarkdownOutputView::Tab::rendered);
        first.tabButton(MarkdownOutputView::Tab::source)->click();
        EXPECT_EQ(first.tab(), MarkdownOutputView::Tab::source);
        EXPECT_EQ(first.sourceText(), text);
    }
    MarkdownOutputView view(loader, MarkdownOutputView::Scrolling::own);
    view.setText(text);
    EXPECT_EQ(view.tab(), MarkdownOutputView::Tab::rendered);
    // The search covers all descendants, so a count of two also means the fenced code adds no text
    // view of this kind; it is found as a code block further down.
    const auto segments = view.renderedContent()->findChildren<AutoHeightTextView*>();
    ASSERT_EQ(segments.size(), 2); // the heading and the paragraph
    EXPECT_TRUE(segments[0]->toHtml().contains(QStringLiteral("font-weight:700")));
    // The emphasis marks are gone because they were parsed, while the tag is still there character
    // for character.
    EXPECT_EQ(segments[1]->toPlainText(),
              QStringLiteral("Some strong text <img src=\"file:///etc/passwd\">"));
    EXPECT_TRUE(
        segments[1]->toHtml().contains(QRegularExpression(QStringLiteral("font-weight:700;[^>]*>strong<"))))
        << segments[1]->toHtml().toStdString();
    // Qt writes literal angle brackets as entities in toHtml(), so this sequence could appear only
    // if the document held a real image.
    EXPECT_FALSE(segments[1]->toHtml().contains(QStringLiteral("<img")))
        << "the tag stays text, never an image";
    EXPECT_TRUE(segments[1]->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(segments[0]->textInteractionFlags() & Qt::TextSelectableByMouse)
        << "headings are not selectable";
    const auto code = view.renderedContent()->findChildren<CodeBlockView*>();
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code.first()->language(), QStringLiteral("py"));
    // The line break before the closing fence belongs to the fence, not to the code.
    EXPECT_EQ(code.first()->code(), QStringLiteral("print(1)"));
}

TEST_F(Widgets, StreamedMarkdownIsParsedAtMostEveryInterval) {
    MarkdownOutputView view(loader, MarkdownOutputView::Scrolling::own);
    QString text;
    for (int i = 0; i < 200; ++i) {
        text += QStringLiteral("word%1 ").arg(i);
        view.setText(text);
    }
    // The loop above never returns to the event loop. The first text is parsed at once, and the
    // 199 that follow wait for a single later parse.
    EXPECT_EQ(view.parseCount(), 1);
    EXPECT_TRUE(cadrel::test::waitUntil([&] { return view.parseCount() == 2; }));
    ASSERT_EQ(view.blocks().size(), 1);
    // Compared with the trailing space included, so the block keeps the text exactly as it was
    // streamed.
    EXPECT_EQ(view.blocks().first().text(), text) << "the last text is always parsed";
}

TEST_F(Widgets, TextDocumentsLoadNoResources) {
    // A real local image: Qt's text document would read it by itself when nobody answers for it.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = cache.filePath(QStringLiteral("secret.png"));
    // Stops the test if the file is missing, as the checks below would then pass merely because
    // there was nothing to load.
    ASSERT_TRUE(image.save(path));
    const QUrl local = QUrl::fromLocalFile(path);
    AutoHeightTextView view;
    view.setHtml(QStringLiteral("<img src=\"%1\"><img src=\"secret.png\">").arg(local.toString()));
    // With this base the relative name also points at the saved file. The closing slash matters:
    // without it, the last part of the path would be taken for a file name and replaced.
    view.document()->setBaseUrl(QUrl::fromLocalFile(cache.path() + QLatin1Char('/')));
    for (const QUrl& url :
         {local, QUrl(QStringLiteral("secret.png")), QUrl(QStringLiteral("https://a.test/x.png"))}) {
        const QVariant resource = view.document()->resource(QTextDocument::ImageResource, url);
        // An image resource can be held decoded or as raw bytes, so both forms have to be empty.
        EXPECT_TRUE(resource.value<QImage>().isNull()) << url.toString().toStdString();
        EXPECT_TRUE(resource.value<QByteArray>().isEmpty()) << url.toString().toStdString();
    }
}

TEST_F(Widgets, ATextViewScrollsOnlyTheTextThatDoesNotFitItsHeight) {
    AutoHeightTextView view;
    view.resize(300, 60);
    view.show();
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("line %1").arg(i);
    QScrollBar* bar = view.verticalScrollBar();
    // Measured afresh on each call, since both the document's layout and the viewport can change
    // while the test waits.
    auto overflow = [&] {
        return view.document()->documentLayout()->documentSize().toSize().height() -
               view.viewport()->height();
    };
    // Squeezed below its text, it scrolls the rest; a shorter text that fits leaves the wheel
    // nothing to move it by.
    view.showPlainText(lines.join(QLatin1Char('\n')));
    // The first condition makes sure the text really is taller than the view; the second that the
    // scroll range is exactly the hidden part. A document 600 high in a viewport of 60 would need
    // a maximum of 540.
    EXPECT_TRUE(cadrel::test::waitUntil([&] { return overflow() > 0 && bar->maximum() == overflow(); }))
        << bar->maximum() << " " << overflow();
    view.showPlainText(QStringLiteral("one line"));
    EXPECT_TRUE(cadrel::test::waitUntil([&] { return bar->maximum() == 0; })) << bar->maximum();
    // One wheel notch downwards, given as an angle delta with no pixel delta. With a maximum of 0
    // the bar has to stay at the top.
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(Widgets, OutputViewPicksTheRendererOfEachType) {
    OutputView view(OutputsServices{loader});
    // The links case stores a bare string rather than an array and still gets its view. The last
    // two rows, an empty object and a null, are valid JSON that counts as no content.
    const struct {
        OutputType type;
        const char* stored;
        const char* renderer; // nullptr: nothing shown
    } cases[] = {
        {OutputType::text, "\"hello\\nworld\"", "cadrel::app::TextCard"},
        {OutputType::markdown, "\"# Hi\"", "cadrel::app::MarkdownOutputView"},
        {OutputType::json, "{\"a\": 1}", "cadrel::app::CodeBlockView"},
        {OutputType::code, "{\"language\": \"py\", \"code\": \"x\"}", "cadrel::app::CodeBlockView"},
        {OutputType::image, "[\"https://a.test/i.png\"]", "cadrel::app::ImageOutputView"},
        {OutputType::links, "\"a.test\"", "cadrel::app::LinksOutputView"},
        {OutputType::grokimagine, "[{\"url\": \"https://x.test/p\"}]", "cadrel::app::GrokImagineView"},
        {OutputType::mixed, "[{\"type\": \"json\", \"content\": {}}]", "cadrel::app::MixedOutputView"},
        {OutputType::json, "{}", nullptr},
        {OutputType::text, "null", nullptr},
    };
    for (const auto& c : cases) {
        view.setStoredOutput(c.type, QString::fromUtf8(c.stored));
        EXPECT_EQ(view.hasContent(), c.renderer != nullptr) << c.stored;
        if (c.renderer) {
            ASSERT_NE(view.renderer(), nullptr) << c.stored;
            EXPECT_STREQ(view.renderer()->metaObject()->className(), c.renderer);
        } else {
            EXPECT_EQ(view.renderer(), nullptr) << c.stored;
        }
    }
    // The last case above left nothing shown, so this call builds a view and the identical one
    // after it has to keep that same widget.
    view.setStoredOutput(OutputType::links, QStringLiteral("[\"a.test\"]"));
    QWidget* shown = view.renderer();
    view.setStoredOutput(OutputType::links, QStringLiteral("[\"a.test\"]"));
    EXPECT_EQ(view.renderer(), shown) << "the same output again builds nothing";

    view.setValue(OutputType::markdown, QJsonValue(QStringLiteral("a")));
    auto* markdown = qobject_cast<MarkdownOutputView*>(view.renderer());
    ASSERT_NE(markdown, nullptr);
    // Serves as a marker: a rebuilt view would open on the rendered tab again, so finding the
    // source tab later shows that the old view was kept.
    markdown->setTab(MarkdownOutputView::Tab::source);
    view.setValue(OutputType::markdown, QJsonValue(QStringLiteral("a b")));
    EXPECT_TRUE(cadrel::test::waitUntil([&] { return markdown->text() == QStringLiteral("a b"); }));
    EXPECT_EQ(view.renderer(), markdown) << "a streamed response updates the view in place";
    EXPECT_EQ(markdown->tab(), MarkdownOutputView::Tab::source);

    // A stored string is read to its text alone: another one of the same type still shows.
    for (const QString& text : {QStringLiteral("first"), QStringLiteral("second")}) {
        // The added quotes make the word a JSON string. That is enough for these two words; a text
        // with quotes or backslashes would need escaping.
        view.setStoredOutput(OutputType::markdown, QLatin1Char('"') + text + QLatin1Char('"'));
        EXPECT_TRUE(cadrel::test::waitUntil([&] {
            // The renderer is fetched again on each poll, because the view may keep it or replace
            // it while the text changes.
            auto* shown = qobject_cast<MarkdownOutputView*>(view.renderer());
            return shown && shown->text() == text;
        })) << text.toStdString();
    }
}

TEST_F(Widgets, MixedViewShowsHeadersInOrderAndAnEmptyMessage) {
    MixedOutputView empty(loader, {});
    const auto labels = empty.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("No mixed-output blocks recorded yet."));

    const auto blocks = ON::mixedBlocks(cadrel::core::OutputNormalizer::jsonObject(QStringLiteral(
        R"([{"type": "json", "content": {"a": 1}}, {"type": "text", "content": "x\ny"}, {"type": "text", "content": "z"}])")));
    MixedOutputView view(loader, blocks);
    // Each header adds two labels, a symbol and a type name. The contents "x\ny" and "z" are
    // absent from the expected list, so a text card must not show its text in a QLabel.
    QStringList texts;
    for (QLabel* label : view.findChildren<QLabel*>())
        texts.append(label->text());
    // Headers in block order; "json" is the code panel's own language label.
    EXPECT_EQ(texts, (QStringList{"{}", "JSON", "json", "\u00B6", "TEXT", "\u00B6", "TEXT"}));
    const auto code = view.findChildren<CodeBlockView*>();
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code.first()->language(), QStringLiteral("json"));
    const auto cards = view.findChildren<TextCard*>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards.first()->text(), QStringLiteral("x\ny"));
}

TEST_F(Widgets, MixedBlocksEditorAddsMovesAndRemoves) {
    MixedBlocksEditor editor;
    QSignalSpy changed(&editor, &MixedBlocksEditor::blocksChanged);
    editor.findChild<QPushButton*>(QStringLiteral("add-json"))->click();
    ASSERT_EQ(editor.blocks().size(), 1);
    QWidget* card = editor.card(editor.blocks().first().id);
    ASSERT_NE(card, nullptr);
    QStringList texts;
    for (QLabel* label : card->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Block 1 of 1")));
    // A lone block is both first and last, so neither direction is open to it.
    EXPECT_FALSE(card->findChild<QToolButton*>(QStringLiteral("moveUp"))->isEnabled());
    EXPECT_FALSE(card->findChild<QToolButton*>(QStringLiteral("moveDown"))->isEnabled());

    editor.findChild<QPushButton*>(QStringLiteral("add-text"))->click();
    editor.findChild<QPushButton*>(QStringLiteral("add-code"))->click();
    // The blocks are now json, text, code. The id is kept instead of the index because the move
    // changes the index: text goes from 1 to 0.
    const QUuid second = editor.blocks()[1].id;
    editor.card(second)->findChild<QToolButton*>(QStringLiteral("moveUp"))->click();
    EXPECT_TRUE(cadrel::test::waitUntil([&] { return editor.blocks()[0].id == second; }));
    // The card is looked up again by id rather than held from before, so the check holds even if
    // moving a block rebuilds the cards.
    EXPECT_FALSE(editor.card(second)->findChild<QToolButton*>(QStringLiteral("moveUp"))->isEnabled());

    auto* language = editor.card(editor.blocks()[2].id)->findChild<QLineEdit*>(QStringLiteral("language"));
    ASSERT_NE(language, nullptr);
    // The keys land after the language already in the field, and the spaces around them are kept:
    // nothing is trimmed while the user types.
    QTest::keyClicks(language, QStringLiteral(" py "));
    EXPECT_EQ(editor.blocks()[2].language, QStringLiteral("plaintext py "));

    // The earlier steps may have emitted signals already, so only growth from this point tells
    // that the removal was announced.
    const int before = int(changed.size());
    editor.card(editor.blocks()[0].id)->findChild<QToolButton*>(QStringLiteral("removeBlock"))->click();
    EXPECT_TRUE(cadrel::test::waitUntil([&] { return editor.blocks().size() == qsizetype(2); }));
    EXPECT_GT(changed.size(), before);
}

// Every symbol the renderers draw resolves to an icon, on any desktop.
TEST(OutputSymbols, EverySymbolHasAnIcon) {
    // The list is kept by hand: a symbol newly drawn by a renderer is covered only once it is
    // added here.
    const QStringList symbols{
        "doc.on.doc", "checkmark",    "checkmark.circle.fill", "globe",         "photo", "wand.and.stars",
        "chevron.up", "chevron.down", "chevron.left",          "chevron.right", "xmark"};
    for (const QString& symbol : symbols)
        EXPECT_FALSE(cadrel::theme::SymbolImage::icon(symbol).isNull()) << symbol.toStdString();
}

TEST_F(Widgets, AnOpenLightboxGoesWithItsOutput) {
    OutputView view(OutputsServices{loader});
    view.resize(800, 600);
    view.setStoredOutput(OutputType::image, QStringLiteral("[\"https://127.0.0.1:1/a.png\"]"));
    view.show();
    auto* images = qobject_cast<ImageOutputView*>(view.renderer());
    ASSERT_NE(images, nullptr);
    images->openLightbox(0);
    // A QPointer turns null when its object is destroyed, which makes the check at the end
    // possible; a plain pointer would be left dangling.
    QPointer<ImageLightbox> box = images->lightbox();
    EXPECT_TRUE(box->isVisible());
    // The lightbox has to be gone when this call returns. No events run before the check, so
    // leaving its deletion to deleteLater() would not be enough.
    view.setStoredOutput(OutputType::text, QStringLiteral("\"now text\""));
    EXPECT_TRUE(box.isNull()) << "no lightbox stays over the next output";
}

TEST(MarkdownHtmlBlocks, ListsCountFromOneAndTablesFillTheirColumns) {
    QWidget widget;
    const MarkdownHtml::Colors colors = MarkdownHtml::Colors::forWidget(&widget);
    // A list that starts at 5, a table whose data rows have more and fewer cells than its two
    // headers, and a table with no data rows.
    const auto blocks = cadrel::core::MarkdownParser::parseBlocks(
        QStringLiteral("5. five\n6. six\n\n| A | B |\n|---|---|\n| 1 | 2 | 3 |\n| x |\n\n| H |\n|---|"));
    ASSERT_EQ(blocks.size(), 3);
    const QString list = MarkdownHtml::block(blocks.at(0), colors);
    EXPECT_TRUE(list.contains(QStringLiteral(">1.<")));
    EXPECT_TRUE(list.contains(QStringLiteral(">2.<")));
    // Searches the whole HTML, so a style value containing the same two characters would fail it
    // too.
    EXPECT_FALSE(list.contains(QStringLiteral("5.")));
    const QString table = MarkdownHtml::block(blocks.at(1), colors);
    EXPECT_EQ(table.count(QStringLiteral("<tr")), 3);
    // The longest row sets the width at three. The header is padded from two cells and the last
    // row from one, and 3 rows of 3 give 9, with the header cells written as td as well.
    EXPECT_EQ(table.count(QStringLiteral("<td")), 9) << "three columns in every row, short rows padded";
    // The fill is set on each cell, so one striped row of three cells gives three matches.
    EXPECT_EQ(table.count(QStringLiteral("bgcolor=\"") + colors.stripeFill.name()), 3)
        << "only the second data row";
    const QString headerOnly = MarkdownHtml::block(blocks.at(2), colors);
    EXPECT_EQ(headerOnly.count(QStringLiteral("<tr")), 1);
}

TEST_F(Widgets, TextColoursFollowAnAppearanceSwitch) {
    QWidget window;
    window.setPalette(cadrel::theme::SystemColors::lightPalette());
    auto* links = new LinksOutputView(loader, {link("https://a.test")}, &window);
    // Takes the first label found to be the link count, so a label placed ahead of it in the view
    // would make this test read the wrong one.
    auto* count = links->findChildren<QLabel*>().first();
    const QColor light = count->palette().color(QPalette::WindowText);
    // Set on the window alone: the change has to reach the label and the button through the parent
    // chain.
    window.setPalette(cadrel::theme::SystemColors::darkPalette());
    const QColor dark = count->palette().color(QPalette::WindowText);
    EXPECT_NE(light, dark);
    EXPECT_EQ(dark, cadrel::theme::SystemColors::secondaryLabel(cadrel::theme::SystemColors::darkPalette()));
    // "Copy all" is coloured when its container hears of the change, before the button itself does.
    EXPECT_TRUE(links->copyAllButton()->styleSheet().contains(dark.name(QColor::HexArgb)))
        << links->copyAllButton()->styleSheet().toStdString();
}
