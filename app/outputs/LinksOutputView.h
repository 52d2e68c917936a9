#pragma once

#include "core/output/LinkList.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace cadrel::app {

class CopyConfirmation;
class LinkCardGrid;
class RemoteImageLoader;

// Links as a grid of preview cards under a header with their count and "Copy all", which puts
// every address on the clipboard, one per line. A long list shows its first kShownCards cards and a
// "Show all" button; the rest then join the grid kSliceCards at a time, so the window keeps
// answering. Whatever the count, only the cards in and near the visible part have widgets
// (LinkCardGrid).
class LinksOutputView : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kShownCards = 240;
    static constexpr qsizetype kSliceCards = 500;

    LinksOutputView(RemoteImageLoader& loader, const core::LinkList& links, QWidget* parent = nullptr);

    static QString countText(qsizetype count);
    QString countLabelText() const;
    bool isCopiedAll() const;
    QToolButton* copyAllButton() const { return m_copyAll; }
    // How many of the links the grid holds places for (their cards are built as they near the view).
    qsizetype shownCount() const;
    QPushButton* showAllButton() const { return m_showAll; }
    LinkCardGrid* grid() const { return m_grid; }

    void copyAll();
    void showAll();

private:
    void showCopied(bool copied);
    void addSlice();

    core::LinkList m_links;
    QLabel* m_count;
    QToolButton* m_copyAll;
    CopyConfirmation* m_confirmation;
    LinkCardGrid* m_grid;
    QPushButton* m_showAll;
    QTimer* m_more;
};

} // namespace cadrel::app
