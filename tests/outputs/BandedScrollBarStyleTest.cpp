// The markdown column's scroll bar is painted a band of rows at a time: it must show exactly what
// the application's style paints for a stock scroll bar, in light and dark, wherever its handle is
// and while it is dragged.
#include "app/outputs/MarkdownBlockList.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "tests/support/WaitUntil.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace cadrel::app;
using cadrel::test::waitUntil;

namespace {

QImage rendered(QScrollBar& bar) {
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    bar.render(&image);
    return image;
}

TEST(BandedScrollBarStyle, TheColumnsScrollBarShowsWhatAStockOneShows) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    RemoteImageLoader loader(&network, cache.path());
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("## Heading %1\n\nA paragraph with **strong** text.\n\n").arg(i);
    for (const QPalette& palette :
         {cadrel::theme::SystemColors::lightPalette(), cadrel::theme::SystemColors::darkPalette()}) {
        MarkdownOutputView view(loader, MarkdownOutputView::Scrolling::own);
        view.setPalette(palette);
        view.resize(700, 640);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        view.setText(text);
        ASSERT_TRUE(waitUntil([&] { return !view.isParsing() && view.blocks().size() == 800; }));
        QScrollBar* bar = view.blockList()->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }));
        // Tall enough to be painted in several bands.
        ASSERT_GT(bar->height(), 300);
        QScrollBar stock(Qt::Vertical);
        stock.setPalette(palette);
        stock.resize(bar->size());
        for (const bool down : {false, true}) {
            for (const int at : {0, bar->maximum() / 3, bar->maximum()}) {
                bar->setSliderDown(down);
                bar->setValue(at);
                stock.setRange(bar->minimum(), bar->maximum());
                stock.setPageStep(bar->pageStep());
                stock.setSliderDown(down);
                stock.setValue(bar->value());
                EXPECT_EQ(rendered(*bar), rendered(stock)) << "value " << at << " down " << down;
            }
        }
        bar->setSliderDown(false);
    }
}

} // namespace
