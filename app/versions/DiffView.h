#pragma once

#include <QString>
#include <QWidget>

class QClipboard;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace cadrel::app {

class DiffRowsCanvas;
class DiffRowsComputation;

// The line diff of two texts, side by side with the old text on the left (split) or in one column
// (unified): a header naming the two sides, the rows in a scrolling area, and "Copy diff", which
// puts the plain-text form of the rows on the clipboard. The rows are worked out once per pair of
// texts (large pairs off the GUI thread); switching between the layouts does not compare again.
class DiffView : public QWidget {
    Q_OBJECT

public:
    DiffView(QClipboard& clipboard, const QString& original, const QString& modified,
             const QString& leftLabel, const QString& rightLabel, QWidget* parent = nullptr);

    void setTexts(const QString& original, const QString& modified);
    void setLabels(const QString& leftLabel, const QString& rightLabel);
    // Split (the default) or unified.
    void setUnified(bool unified);
    bool isUnified() const;

    const DiffRowsComputation& computation() const { return *m_computation; }
    // As tall as the rows want, within the minimum and maximum heights the owner sets.
    QSize sizeHint() const override;
    void copyDiff();

private:
    void showLabels();

    QClipboard& m_clipboard;
    DiffRowsComputation* m_computation;
    QHBoxLayout* m_header;
    QLabel* m_leftLabel;
    QLabel* m_rightLabel;
    QScrollArea* m_scroll;
    DiffRowsCanvas* m_canvas;
    QPushButton* m_copyButton;
};

} // namespace cadrel::app
