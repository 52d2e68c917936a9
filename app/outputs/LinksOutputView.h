#pragma once

#include "core/output/OutputNormalizer.h"

#include <QList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace cadrel::app {

class AdaptiveGridLayout;
class CopyConfirmation;
class LinkPreviewCard;
class RemoteImageLoader;

// Links as a grid of preview cards under a header with their count and "Copy all", which puts
// every address on the clipboard, one per line.
class LinksOutputView : public QWidget {
    Q_OBJECT
public:
    LinksOutputView(RemoteImageLoader& loader, const QList<core::OutputNormalizer::LinkItem>& links,
                    QWidget* parent = nullptr);

    static QString countText(qsizetype count);
    QString countLabelText() const;
    bool isCopiedAll() const;
    QToolButton* copyAllButton() const { return m_copyAll; }
    QList<LinkPreviewCard*> cards() const { return m_cards; }
    AdaptiveGridLayout* grid() const { return m_grid; }

    void copyAll();

private:
    void showCopied(bool copied);

    QList<core::OutputNormalizer::LinkItem> m_links;
    QLabel* m_count;
    QToolButton* m_copyAll;
    CopyConfirmation* m_confirmation;
    AdaptiveGridLayout* m_grid;
    QList<LinkPreviewCard*> m_cards;
};

} // namespace cadrel::app
