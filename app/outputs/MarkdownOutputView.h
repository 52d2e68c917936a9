#pragma once

#include "core/output/MarkdownBlocks.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace cadrel::app {

class MarkdownBlockList;
class RemoteImageLoader;

// Markdown shown read-only under two tabs: "Rendered" (the text cut into blocks, each drawn by its
// kind) and "Source" (the text as typed, monospaced). A new view always opens on Rendered. The
// text is parsed once per change; while it keeps changing (a streamed response) it is parsed at
// most every kReparseIntervalMs, with the last text always parsed in the end, and only the blocks
// from the first changed one on are drawn again. A long text (from kOffThreadCharacters on) is
// parsed on a worker thread and drawn when the worker answers: a text that extends the one being
// parsed waits for that answer (a stream keeps showing its latest parse), any other text drops it. A view
// that scrolls itself builds widgets only for the blocks in and near the view (MarkdownBlockList); inside
// another scroll area, blocks are drawn a batch at a time as the reader nears the end of what is drawn.
// Either way a long text opens at once.
class MarkdownOutputView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { rendered, source };
    // A view that scrolls keeps its tab bar in place over a scrolling content area; one that does
    // not is as tall as its content (inside a view that scrolls as a whole, like a mixed output).
    enum class Scrolling { own, none };
    static constexpr int kReparseIntervalMs = 250;
    static constexpr int kBatchCharacters = 6 * 1024;
    static constexpr qsizetype kOffThreadCharacters = 64 * 1024;
    // A text block from this length on is built on a worker thread and shown once it is built.
    static constexpr qsizetype kBuiltAwayCharacters = 32 * 1024;

    MarkdownOutputView(RemoteImageLoader& loader, Scrolling scrolling, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    Tab tab() const { return m_tab; }
    void setTab(Tab tab);

    const core::MarkdownBlocks& blocks() const { return m_blocks; }
    int parseCount() const { return m_parseCount; }
    // The latest text's blocks are still to come: a parse runs on a worker thread, or one is held
    // back while the text keeps changing.
    bool isParsing() const;
    // The widget the blocks' widgets are children of.
    QWidget* renderedContent() const { return m_rendered; }
    // How many blocks have their widgets now.
    qsizetype drawnBlockCount() const;
    // The column of blocks of a view that scrolls itself (null otherwise).
    MarkdownBlockList* blockList() const { return m_list; }
    // The text the Source tab shows (filled when that tab is first shown after a change).
    QString sourceText() const;
    QPushButton* tabButton(Tab tab) const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void parseNow();
    void parseOnWorker();
    void takeParsed(const QString& text, const core::MarkdownBlocks& blocks);
    void dropParsing();
    void updateRendered();
    void drawMore();
    void drawBatch(qsizetype untilAtLeast, QWidget* spare = nullptr);
    QWidget* blockWidget(const core::MarkdownBlock& block, QWidget* spare, QWidget* parent, int width);
    void followScrolling();
    bool nearDrawnEnd() const;
    void showTab();
    void styleTabButtons();

    RemoteImageLoader& m_loader;
    QString m_text;
    QString m_parsedText;
    core::MarkdownBlocks m_blocks;
    QList<core::MarkdownBlock> m_drawn; // blocks that have widgets, in the layout's order
    bool m_renderedStale = true;
    bool m_fullRedraw = true;
    int m_parseCount = 0;
    // The watcher of the parse on a worker thread, and the text it parses.
    QObject* m_parsing = nullptr;
    QString m_parsingText;
    Tab m_tab = Tab::rendered;
    QElapsedTimer m_sinceParse;
    QTimer* m_reparse;
    QTimer* m_more;
    QPushButton* m_renderedButton;
    QPushButton* m_sourceButton;
    QWidget* m_frame;
    MarkdownBlockList* m_list = nullptr;
    QPointer<QAbstractScrollArea> m_followed;
    QWidget* m_rendered;
    QVBoxLayout* m_renderedLayout = nullptr;
    // A plain text editor that scrolls itself, or (without own scrolling) a view as tall as its text.
    QWidget* m_source;
    bool m_sourceStale = true;
};

} // namespace cadrel::app
