#include "app/detail/PromptBodyTextView.h"

#include "app/detail/BodyFindBar.h"
#include "app/detail/VariableHighlighter.h"
#include "theme/MacDesignTokens.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace cadrel::app {

namespace {

// Texts up to this many lines are marked in one go; longer ones where they are seen.
constexpr int kMarkAtOnceBlocks = 400;
// ... and texts of more characters than this, which may be one line cut into many pieces.
constexpr qsizetype kMarkAtOnceChars = 400 * 80;

// Whether text holds at least `count` line breaks; a long text is not read to its end for it.
bool hasLineBreaks(QStringView text, int count) {
    qsizetype from = 0;
    for (int found = 0; found < count; ++found) {
        const qsizetype at = text.indexOf(u'\n', from);
        if (at < 0)
            return false;
        from = at + 1;
    }
    return true;
}

bool isFindKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier;
}

} // namespace

PromptBodyTextView::PromptBodyTextView(QWidget* parent)
    : QWidget(parent), m_edit(new theme::LongTextEdit(this)),
      m_highlighter(new VariableHighlighter(m_edit->document())), m_findBar(new BodyFindBar(m_edit, this)) {
    setObjectName(QStringLiteral("promptBodyTextView"));
    m_highlighter->setColor(theme::MacDesignTokens::indigoText().resolve(this));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_findBar);
    column->addWidget(m_edit, 1);
    m_edit->setObjectName(QStringLiteral("promptBody"));
    m_edit->setReadOnly(true);
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Read-only: nothing to undo, and loading a long text keeps no undo record.
    m_edit->setUndoRedoEnabled(false);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->document()->setDocumentMargin(6);
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;}"));
    m_edit->viewport()->installEventFilter(this);
    m_edit->installEventFilter(this);
    // A scroll marks at once, before anything else runs.
    connect(m_edit->verticalScrollBar(), &QScrollBar::valueChanged, this, &PromptBodyTextView::markVisible);
    // Every way the view moves ends in an update request, the keys and the caret kept in view
    // included, which move it without the scroll bar telling. The request can come from inside the
    // editor's own layout or event handling, where laying out a block again is not safe: what came
    // on screen is marked right after, still before the (lower-priority) paint.
    connect(m_edit, &QPlainTextEdit::updateRequest, this, [this] {
        if (std::exchange(m_markQueued, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_markQueued = false;
                markVisible();
            },
            Qt::QueuedConnection);
    });
    applyFont();
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_edit->isReadOnly())
            emit textEdited(m_edit->text());
    });
}

QString PromptBodyTextView::text() const {
    return m_pendingText ? *m_pendingText : m_edit->text();
}

void PromptBodyTextView::setText(const QString& text) {
    if (m_pendingText ? *m_pendingText == text
                      : m_edit->document()->characterCount() - 1 >= text.size() && m_edit->text() == text)
        return;
    // A long line is held in pieces (theme::LongTextEdit), each a block of its own.
    const bool large = text.size() > kMarkAtOnceChars || hasLineBreaks(text, kMarkAtOnceBlocks);
    // Every change of the editor's width lays out each line of its text again: a long text waits
    // until the editor is shown at its size.
    if (large && !m_edit->isVisible()) {
        m_pendingText = text;
        return;
    }
    m_pendingText.reset();
    load(text, large);
}

void PromptBodyTextView::load(const QString& text, bool large) {
    const int caret = m_edit->textCursor().position();
    m_marked.clear();
    // A long text needs the scroll bar anyway; shown first, it does not narrow the lines (and lay
    // each of them out again) once the text is in.
    m_edit->setVerticalScrollBarPolicy(large ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    if (large)
        m_highlighter->loadUnmarked(text, [&] { m_edit->setText(text); });
    else
        m_edit->setText(text);
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(qMin(caret, m_edit->document()->characterCount() - 1));
    m_edit->setTextCursor(cursor);
    if (large) {
        m_marked.resize(m_edit->document()->blockCount());
        // Marking lays the blocks in view out once more: done in a turn of its own after the text
        // is first painted, no turn of the open holds the window's thread for both.
        m_markAfterPaint = true;
        m_edit->viewport()->update();
    }
}

void PromptBodyTextView::markVisible() {
    // Marking asks for updates itself.
    if (m_marked.isEmpty() || m_marking || m_markAfterPaint)
        return;
    const QScopedValueRollback marking(m_marking, true);
    QTextDocument* document = m_edit->document();
    // An edit changed the lines: what was marked is marked again where it is seen.
    if (m_marked.size() != document->blockCount())
        m_marked = QBitArray(document->blockCount());
    // Marking a block lays it out, so a block marked past the screen costs as much as one shown:
    // the blocks that fit are marked first (no line is lower than the editor's font, and a block
    // takes at least as many lines as its length needs at the font's average width), then up to
    // the block the bottom edge really shows, which a line in a lower fallback font or wider
    // characters can push further. A few more take the first steps of a scroll.
    constexpr int kBeyondScreen = 4;
    const int height = m_edit->viewport()->height();
    const int first = qMax(0, m_edit->cursorForPosition(QPoint(0, 0)).blockNumber());
    const QFontMetricsF metrics(m_edit->font());
    const int fit = int(std::ceil(height / qMax(1.0, metrics.height())));
    const qsizetype perLine =
        qMax(1, int(m_edit->viewport()->width() / qMax(1.0, metrics.averageCharWidth())));
    int fitting = first;
    qsizetype lines = 0;
    for (QTextBlock block = document->findBlockByNumber(first); block.isValid() && lines < fit;
         block = block.next(), ++fitting)
        lines += 1 + (block.length() - 1) / perLine;
    markBlocks(first, fitting + kBeyondScreen);
    const int last = m_edit->cursorForPosition(QPoint(0, qMax(0, height - 1))).blockNumber();
    markBlocks(first, last + kBeyondScreen);
}

void PromptBodyTextView::markBlocks(int first, int end) {
    for (QTextBlock block = m_edit->document()->findBlockByNumber(first);
         block.isValid() && block.blockNumber() < end; block = block.next()) {
        if (m_marked.testBit(block.blockNumber()))
            continue;
        m_marked.setBit(block.blockNumber());
        m_highlighter->rehighlightBlock(block);
    }
}

void PromptBodyTextView::setFontSize(double pointSize) {
    const double size = pointSize > 0 ? pointSize : 14;
    if (qFuzzyCompare(size, m_fontSize))
        return;
    m_fontSize = size;
    applyFont();
    if (m_marked.isEmpty())
        m_highlighter->rehighlight();
    else
        markVisible(); // more lines may fit now
}

void PromptBodyTextView::applyFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(m_fontSize);
    m_edit->setFont(font);
}

void PromptBodyTextView::setEditable(bool editable) {
    if (m_edit->isReadOnly() == !editable)
        return;
    m_edit->setReadOnly(!editable);
    m_edit->setUndoRedoEnabled(editable);
    m_edit->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void PromptBodyTextView::openFindBar() {
    m_findBar->open();
}

bool PromptBodyTextView::eventFilter(QObject* watched, QEvent* event) {
    // Shown, the editor may still be laid out again (the view's columns settle as it is shown): the
    // text goes in once the layout requests posted so far have run, before the view is painted.
    if (watched == m_edit && event->type() == QEvent::Show && m_pendingText) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_pendingText)
                    return;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                if (m_pendingText)
                    load(*std::exchange(m_pendingText, std::nullopt), true);
            },
            Qt::QueuedConnection);
    }
    if (watched == m_edit->viewport() && event->type() == QEvent::Paint && m_markAfterPaint) {
        QTimer::singleShot(0, this, [this] {
            m_markAfterPaint = false;
            markVisible();
        });
    }
    if (watched == m_edit->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &PromptBodyTextView::markVisible);
    if (watched == m_edit->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Still selects the word; the owner decides whether a double click also opens an editor.
        emit doubleClicked();
    }
    if (watched == m_edit && event->type() == QEvent::ShortcutOverride &&
        isFindKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    if (watched == m_edit && event->type() == QEvent::KeyPress && isFindKey(static_cast<QKeyEvent*>(event))) {
        openFindBar();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PromptBodyTextView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_highlighter->setColor(theme::MacDesignTokens::indigoText().resolve(this));
}

} // namespace cadrel::app
