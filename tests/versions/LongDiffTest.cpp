#include "app/versions/DiffRowsCanvas.h"
#include "app/versions/DiffRowsComputation.h"
#include "app/versions/DiffView.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace cadrel;

namespace {

constexpr int kLines = 20000;

// Every tenth line is long and made of words wider than a third of the column, so it wraps onto
// more lines than its length alone says; the others fit on one line.
QString lineOf(int k) {
    if (k % 10 != 0)
        return QStringLiteral("line %1 of the prompt").arg(k);
    QString line = QString::number(k);
    for (int word = 0; word < 12; ++word)
        line += u' ' + QString(21, QChar(u'a' + word));
    return line;
}

// Clicks the canvas at a point of the scroll area's viewport and gives back the line selected there.
QString lineAt(QScrollArea& scroll, app::DiffRowsCanvas& canvas, QPoint inViewport) {
    const QPointF at = canvas.mapFrom(scroll.viewport(), QPointF(inViewport));
    QMouseEvent press(QEvent::MouseButtonPress, at, canvas.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(&canvas, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, canvas.mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(&canvas, &release);
    return canvas.selectedText();
}

} // namespace

// A long diff paints the rows in view as soon as they arrive and measures the rest afterwards,
// without moving what is in view; the lines shown and copied are the texts' own.
TEST(LongDiffTest, RowsInViewArePaintedFirstAndStayInPlaceWhileTheRestIsMeasured) {
    QStringList oldLines;
    QStringList newLines;
    for (int k = 0; k < kLines; ++k) {
        oldLines.append(lineOf(k));
        newLines.append(k % 97 == 3 ? lineOf(k) + QStringLiteral(" edited") : lineOf(k));
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new app::DiffView(*QGuiApplication::clipboard(), {}, {}, QStringLiteral("Before"),
                                   QStringLiteral("After"));
    layout->addWidget(view);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* scroll = view->findChild<QScrollArea*>();
    auto* canvas = view->findChild<app::DiffRowsCanvas*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(canvas, nullptr);

    // The moment the rows arrive: painting them measures only what is in view.
    qsizetype measuredAtFirstPaint = -1;
    int estimatedHeight = 0;
    QObject::connect(&view->computation(), &app::DiffRowsComputation::rowsChanged, canvas, [&] {
        if (canvas->rows().size() < kLines)
            return;
        canvas->repaint();
        measuredAtFirstPaint = canvas->measuredRows();
        estimatedHeight = canvas->heightForWidth(canvas->width());
    });
    view->setTexts(oldLines.join(u'\n'), newLines.join(u'\n'));
    ASSERT_TRUE(test::waitUntil([&] { return measuredAtFirstPaint >= 0; }, 120000));
    EXPECT_GT(measuredAtFirstPaint, 0);
    EXPECT_LT(measuredAtFirstPaint, 1000);

    // Jump to the middle before the rows above it are measured; the line at the top of the view
    // stays there while they are.
    QCoreApplication::processEvents();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    // What the user sees after the jump: the rows in view measured as they are painted.
    canvas->repaint();
    const QPoint probe(40, 30);
    const QString before = lineAt(*scroll, *canvas, probe);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_LT(canvas->measuredRows(), canvas->rows().size());
    ASSERT_TRUE(test::waitUntil([&] { return canvas->measuredRows() == canvas->rows().size(); }, 120000));
    QCoreApplication::processEvents();
    // The long lines wrap onto more lines than estimated, so the rows above did move.
    EXPECT_GT(canvas->heightForWidth(canvas->width()), estimatedHeight);
    EXPECT_EQ(lineAt(*scroll, *canvas, probe), before);
    EXPECT_TRUE(oldLines.contains(before));

    // At the end, the last line is there, copied as it stands.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QPoint last(40, scroll->viewport()->height() - 12);
    EXPECT_EQ(lineAt(*scroll, *canvas, last), oldLines.last());
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), oldLines.last());
}

// A version saved with Windows line ends compared with the same text with line feeds: a CR LF is
// one line end, so every line reads the same and none is marked changed; the diff copies the lines
// as they read, no-break spaces and tabs kept. A line holding a line separator (U+2028) shows both
// its parts: its row is as tall as two lines.
TEST(LongDiffTest, LineEndsAndSeparatorsShowAsTheyRead) {
    const struct {
        QString oldText;
        QString newText;
        QString copied;
    } cases[] = {
        {QString::fromUtf8("Line one\r\nLine\u00a0two\r\n\tthree\r\n"),
         QString::fromUtf8("Line one\nLine\u00a0two\n\tthree\n"),
         QString::fromUtf8("  Line one\n  Line\u00a0two\n  \tthree\n  ")},
        {"Line one\r\nLine two", "Line one\nLine 2", "  Line one\n- Line two\n+ Line 2"},
    };
    for (const auto& c : cases) {
        app::DiffView view(*QGuiApplication::clipboard(), c.oldText, c.newText, "Before", "After");
        view.copyDiff();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }

    const auto measuredHeight = [](const QString& line) {
        app::DiffView view(*QGuiApplication::clipboard(), line, line, "Before", "After");
        view.resize(700, 400);
        view.show();
        auto* canvas = view.findChild<app::DiffRowsCanvas*>();
        EXPECT_TRUE(test::waitUntil([&] { return canvas->measuredRows() == canvas->rows().size(); }));
        return canvas->heightForWidth(canvas->width());
    };
    EXPECT_GT(measuredHeight(QString::fromUtf8("Name\u2028Address")), measuredHeight("Name Address"));
}
