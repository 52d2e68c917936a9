#pragma once

#include "core/models/StitchPromptPreview.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace cadrel::app {

// One member of a chain: its place, title, a preview line, and move up / move down / copy /
// remove buttons. Holds no state; the chain section rebuilds it.
class ChainRow : public QWidget {
    Q_OBJECT

public:
    ChainRow(qsizetype index, const core::StitchPromptPreview& prompt, bool isFirst, bool isLast,
             const QString& previewText, QWidget* parent = nullptr);

    void setJustCopied(bool copied);
    void setPreview(const QString& previewText);

    QLabel* titleLabel() const { return m_title; }
    QLabel* previewLabel() const { return m_preview; }
    // The preview as given (the label shows its first two lines at the label's width).
    const QString& previewText() const { return m_previewText; }
    QPushButton* moveUpButton() const { return m_up; }
    QPushButton* moveDownButton() const { return m_down; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* removeButton() const { return m_remove; }

signals:
    void moveUp();
    void moveDown();
    void copy();
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wrapPreview();

    QString m_previewText;
    QLabel* m_title;
    QLabel* m_preview;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_copy;
    QPushButton* m_remove;
};

} // namespace cadrel::app
