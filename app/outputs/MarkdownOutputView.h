#pragma once

#include "core/output/MarkdownBlock.h"

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace cadrel::app {

class AutoHeightTextView;
class RemoteImageLoader;

// Markdown shown read-only under two tabs: "Rendered" (the text cut into blocks, each drawn by its
// kind) and "Source" (the text as typed, monospaced). A new view always opens on Rendered. The
// text is parsed once per change; while it keeps changing (a streamed response) it is parsed at
// most every kReparseIntervalMs, with the last text always parsed in the end.
class MarkdownOutputView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { rendered, source };
    // A view that scrolls keeps its tab bar in place over a scrolling content area; one that does
    // not is as tall as its content (inside a view that scrolls as a whole, like a mixed output).
    enum class Scrolling { own, none };
    static constexpr int kReparseIntervalMs = 250;

    MarkdownOutputView(RemoteImageLoader& loader, Scrolling scrolling, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    Tab tab() const { return m_tab; }
    void setTab(Tab tab);

    const QList<core::MarkdownBlock>& blocks() const { return m_blocks; }
    int parseCount() const { return m_parseCount; }
    QWidget* renderedContent() const { return m_rendered; }
    AutoHeightTextView* sourceView() const { return m_source; }
    QPushButton* tabButton(Tab tab) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void parseNow();
    void rebuildRendered();
    void showTab();
    void styleTabButtons();

    RemoteImageLoader& m_loader;
    QString m_text;
    QString m_parsedText;
    QList<core::MarkdownBlock> m_blocks;
    bool m_renderedStale = true;
    int m_parseCount = 0;
    Tab m_tab = Tab::rendered;
    QElapsedTimer m_sinceParse;
    QTimer* m_reparse;
    QPushButton* m_renderedButton;
    QPushButton* m_sourceButton;
    QWidget* m_frame;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rendered;
    QVBoxLayout* m_renderedLayout;
    AutoHeightTextView* m_source;
};

} // namespace cadrel::app
