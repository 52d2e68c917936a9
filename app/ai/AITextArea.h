#pragma once

#include "theme/LongTextEdit.h"

namespace cadrel::app {

// A multi-line field that grows with its text between a least and a most number of lines (never
// lower than a least height), then scrolls. Read it with text(): a long line is cut for display only.
class AITextArea : public theme::LongTextEdit {
    Q_OBJECT
public:
    AITextArea(int minLines, int maxLines, int minHeight, QWidget* parent = nullptr);

    // The lines the text takes at the current width, wrapped lines counted.
    int textLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal lineHeight() const;
    void fitHeight();

    int m_minLines;
    int m_maxLines;
    int m_minHeight;
};

} // namespace cadrel::app
