#pragma once

#include "core/output/LineIndex.h"

#include <QByteArray>
#include <QWidget>

class QAbstractScrollArea;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace cadrel::app {

class CopyConfirmation;
class LongTextView;

// Code or other preformatted text in a dark panel that stays dark in both appearances: a header
// with the language and a Copy button (its "Copied" confirmation lasts 1.5 s), then the code,
// unwrapped and selectable, scrolling sideways.
//
// Embedded in a view that scrolls as a whole (Height::content) the panel is as tall as its code;
// as a whole output (Height::scrolls) it is at most as tall as its code and scrolls the code
// itself when given less room, drawn by a LongTextView that keeps the code as it is and paints
// only the lines in view (nothing is laid out or copied, however long the code). Embedded, long
// code goes in a slice at a time (one slice at once, the rest on later turns of the event loop).
// Either way only its first shownCharacterLimit() characters show unless the reader asks for all
// of it ("Show all"); Copy always copies the whole code. A code that grows (a streamed answer)
// only takes in its new tail.
class CodeBlockView : public QWidget {
    Q_OBJECT
public:
    enum class Height { content, scrolls };
    static constexpr qsizetype kSliceCharacters = 128 * 1024;

    CodeBlockView(const QString& language, const QString& code, QWidget* parent = nullptr,
                  Height height = Height::content);

    void setCode(const QString& language, const QString& code);
    // A long code already in UTF-8 with the index of its lines (both made off the UI thread), for a
    // panel that scrolls (Height::scrolls): kept as it is, with no copy made. Sizes and limits then
    // count its bytes.
    void setUtf8Code(const QString& language, const QByteArray& code, const core::LineIndex& lines);
    QString language() const;
    QString code() const;
    bool isCopied() const;
    QToolButton* copyButton() const { return m_copy; }
    // The code's view: an editor when embedded (Height::content), a LongTextView when it scrolls.
    QPlainTextEdit* textView() const { return m_text; }
    LongTextView* longTextView() const { return m_long; }
    QAbstractScrollArea* codeArea() const;
    // Shown while part of the code is held back; a click shows all of it.
    QPushButton* showAllButton() const { return m_showAll; }
    // How much of the code the panel holds now, and how much it will hold once filled.
    qsizetype filledCharacters() const { return m_filled; }
    qsizetype targetCharacters() const { return m_target; }
    qsizetype shownCharacterLimit() const;
    qsizetype codeSize() const;

    void copy();
    void showAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCopied(bool copied);
    void fillSlice();
    void countLines();
    void fitHeight();
    void refreshShowAll();

    Height m_height;
    QString m_code;
    QByteArray m_utf8;
    core::LineIndex m_utf8Lines;
    qsizetype m_filled = 0;
    qsizetype m_target = 0;
    qsizetype m_lines = 1;
    bool m_showingAll = false;
    QLabel* m_language;
    QPushButton* m_showAll;
    QToolButton* m_copy;
    QPlainTextEdit* m_text = nullptr;
    LongTextView* m_long = nullptr;
    CopyConfirmation* m_confirmation;
    QTimer* m_fill;
};

} // namespace cadrel::app
