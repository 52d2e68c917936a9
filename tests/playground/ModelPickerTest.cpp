// The model picker as the user works it in the Playground, over a catalogue of a real one's size
// served by the OpenRouter stand-in: typing in the search, Escape, clicking rows, scrolling.
#include "app/model-picker/ModelPickerField.h"
#include "app/playground/PlaygroundEditorPane.h"
#include "tests/playground/PlaygroundFixture.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>

namespace cadrel::test {
namespace {

const int catalogueSize = 600;

class ModelPickerTest : public PlaygroundFixture {
protected:
    void SetUp() override {
        openRouter.setModelsAnswer(200, FakeOpenRouter::longModelList(catalogueSize));
        pane = std::make_unique<app::PlaygroundEditorPane>(controller);
        pane->resize(700, 600);
        pane->show();
        ASSERT_TRUE(waitUntil([&] { return model.availableModels().size() == catalogueSize; }));
        field = pane->modelPicker();
    }

    // Clicks the field and returns the list of the popup it opens.
    QAbstractItemView* open() {
        QTest::mouseClick(field, Qt::LeftButton);
        if (!waitUntil([] { return QApplication::activePopupWidget() != nullptr; }))
            return nullptr;
        popup = QApplication::activePopupWidget();
        return popup->findChild<QAbstractItemView*>("modelList");
    }
    static QString slugAt(QAbstractItemView* list, int row) {
        return list->model()->index(row, 0).data(Qt::UserRole).toString();
    }
    static int rowOf(QAbstractItemView* list, const QString& slug) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (slugAt(list, row) == slug)
                return row;
        }
        return -1;
    }
    static void click(QAbstractItemView* list, QPoint at) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<app::PlaygroundEditorPane> pane;
    app::ModelPickerField* field = nullptr;
    QWidget* popup = nullptr;
};

// Typing narrows the rows without making a widget for each; Escape closes the popup and keeps
// the query; a click on a row far down chooses it, closes the popup and empties the query.
TEST_F(ModelPickerTest, TypingNarrowsTheRowsAndAClickChoosesOne) {
    QAbstractItemView* list = open();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->model()->rowCount(), catalogueSize) << "every model and its provider's header";
    EXPECT_LT(popup->findChildren<QWidget*>().size(), 40) << "rows are painted, not built as widgets";

    QTest::keyClicks(QApplication::focusWidget(), "-image");
    EXPECT_EQ(field->query(), "-image");
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (!slugAt(list, row).isEmpty())
            shown << slugAt(list, row);
    }
    ASSERT_GT(shown.size(), 20);
    for (const QString& slug : shown)
        EXPECT_TRUE(slug.contains("-image")) << slug.toStdString();
    EXPECT_LT(popup->findChildren<QWidget*>().size(), 40);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !popup->isVisible(); }));
    EXPECT_EQ(field->query(), "-image");
    list = open();
    ASSERT_NE(list, nullptr);
    const QString last = shown.last();
    EXPECT_EQ(slugAt(list, list->model()->rowCount() - 1), last) << "reopened on the same rows";

    QSignalSpy chosen(field, &app::ModelPickerField::selectionChosen);
    const QModelIndex target = list->model()->index(rowOf(list, last), 0);
    list->scrollTo(target);
    click(list, list->visualRect(target).center());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), last);
    EXPECT_EQ(model.model(), last);
    EXPECT_TRUE(waitUntil([&] { return !popup->isVisible(); }));
    EXPECT_TRUE(field->query().isEmpty());
}

// While a group's rows scroll under the top, its header stays there, drawn as it is in its own
// place, and a click on it chooses nothing; the next group's header pushes it up.
TEST_F(ModelPickerTest, TheTopGroupsHeaderStaysPinned) {
    QAbstractItemView* list = open();
    ASSERT_NE(list, nullptr);
    QAbstractItemModel* rows = list->model();
    const QString header = rows->index(0, 0).data().toString();
    int nextHeader = 1;
    while (nextHeader < rows->rowCount() && !slugAt(list, nextHeader).isEmpty())
        ++nextHeader;
    ASSERT_GT(nextHeader, 4) << "a first group of a few rows";
    QScrollBar* scroll = list->verticalScrollBar();
    scroll->setValue(0);
    const int headerHeight = list->visualRect(rows->index(0, 0)).height();
    const QRect band(0, 0, list->viewport()->width(), headerHeight);
    const QImage inPlace = list->viewport()->grab(band).toImage();

    QSignalSpy chosen(field, &app::ModelPickerField::selectionChosen);
    scroll->setValue(list->visualRect(rows->index(2, 0)).top() + 5);
    EXPECT_EQ(list->indexAt(QPoint(20, 2)).data().toString(), header);
    EXPECT_EQ(list->viewport()->grab(band).toImage(), inPlace) << "the header is drawn at the top";
    click(list, QPoint(20, headerHeight / 2));
    EXPECT_EQ(chosen.size(), 0);
    EXPECT_TRUE(popup->isVisible());
    const QString under = slugAt(list, list->indexAt(QPoint(20, headerHeight + 4)).row());
    ASSERT_FALSE(under.isEmpty());
    click(list, QPoint(20, headerHeight + 4));
    ASSERT_EQ(chosen.size(), 1) << "below the header, the row under the pointer";
    EXPECT_EQ(chosen.at(0).at(0).toString(), under);

    // The next group's header half in: the pinned one is pushed up by as much.
    list = open();
    scroll = list->verticalScrollBar();
    scroll->setValue(0);
    scroll->setValue(list->visualRect(rows->index(nextHeader, 0)).top() - headerHeight / 2);
    EXPECT_EQ(list->indexAt(QPoint(20, 1)).data().toString(), header);
    EXPECT_EQ(list->indexAt(QPoint(20, headerHeight / 2 + 2)).row(), nextHeader);
}

} // namespace
} // namespace cadrel::test
