#include "theme/LongLineEdit.h"

#include "theme/LongLineEditAccessible.h"
#include "theme/LongTextEdit.h"
#include "theme/SoftBreaks.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <limits>
#include <utility>

namespace cadrel::theme {

namespace {

// Keys a line edit does not act on within its text: they go on to the line edit (Return makes
// returnPressed) and its parents, as from any line edit.
bool passesOn(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// Home and End of a line field go to the ends of its text, not of the piece the caret is in.
bool endOfText(const QKeyEvent* key, QTextCursor::MoveOperation& move, QTextCursor::MoveMode& mode) {
    const std::pair<QKeySequence::StandardKey, std::pair<QTextCursor::MoveOperation, QTextCursor::MoveMode>>
        moves[] = {
            {QKeySequence::MoveToStartOfLine, {QTextCursor::Start, QTextCursor::MoveAnchor}},
            {QKeySequence::MoveToStartOfBlock, {QTextCursor::Start, QTextCursor::MoveAnchor}},
            {QKeySequence::MoveToEndOfLine, {QTextCursor::End, QTextCursor::MoveAnchor}},
            {QKeySequence::MoveToEndOfBlock, {QTextCursor::End, QTextCursor::MoveAnchor}},
            {QKeySequence::SelectStartOfLine, {QTextCursor::Start, QTextCursor::KeepAnchor}},
            {QKeySequence::SelectStartOfBlock, {QTextCursor::Start, QTextCursor::KeepAnchor}},
            {QKeySequence::SelectEndOfLine, {QTextCursor::End, QTextCursor::KeepAnchor}},
            {QKeySequence::SelectEndOfBlock, {QTextCursor::End, QTextCursor::KeepAnchor}},
        };
    for (const auto& [sequence, what] : moves) {
        if (key->matches(sequence)) {
            std::tie(move, mode) = what;
            return true;
        }
    }
    return false;
}

// Whether `widget` has the focus in its window, active or not: the window gives it the keys when
// it is active again.
bool holdsFocus(const QWidget* widget) {
    return widget->hasFocus() || widget->window()->focusWidget() == widget;
}

} // namespace

LongLineEdit::LongLineEdit(QWidget* parent) : QLineEdit(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(&LongLineEditAccessible::create);
        return true;
    }();
    Q_UNUSED(accessible);
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    connect(this, &QLineEdit::textChanged, this, &LongLineEdit::lineTextChanged);
    connect(this, &QLineEdit::cursorPositionChanged, this, &LongLineEdit::lineCursorMoved);
    connect(this, &QLineEdit::selectionChanged, this, &LongLineEdit::lineCursorToView);
}

void LongLineEdit::setText(const QString& text) {
    // Hidden before it comes in, so that it is never laid out as one line.
    setLineText(text);
}

void LongLineEdit::setLineText(const QString& text) {
    if (text.size() > kLongestInLine && !isLong())
        setEchoMode(QLineEdit::NoEcho);
    QLineEdit::setText(text);
}

LongTextEdit* LongLineEdit::longView() const {
    return isLong() ? m_view : nullptr;
}

bool LongLineEdit::isLong() const {
    return m_view && !m_view->isHidden();
}

void LongLineEdit::makeView(const QString& text) {
    if (m_view)
        return;
    m_view = new LongTextEdit(this);
    m_view->setObjectName(QStringLiteral("longLineView"));
    m_view->setOneLine(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setTabChangesFocus(true);
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_view->document()->setDocumentMargin(0);
    m_view->setAutoFillBackground(false);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    m_view->hide();
    // Made after the widgets around it: without this it would come last in the window's tab
    // chain, and Tab from it would go to the window's first field.
    QWidget::setTabOrder(this, m_view);
    connect(m_view, &QPlainTextEdit::textChanged, this, &LongLineEdit::viewTextChanged);
    connect(m_view, &QPlainTextEdit::cursorPositionChanged, this, &LongLineEdit::viewCursorToLine);
    connect(m_view, &QPlainTextEdit::selectionChanged, this, &LongLineEdit::viewCursorToLine);
    const QScopedValueRollback syncing(m_syncing, true);
    m_view->setText(text);
}

void LongLineEdit::enterLong() {
    makeView(QLineEdit::text());
    const bool focused = holdsFocus(this);
    setEchoMode(QLineEdit::NoEcho);
    m_syncing = true;
    placeLineCursor();
    m_view->setReadOnly(isReadOnly());
    dressView();
    placeView();
    m_view->show();
    setFocusProxy(m_view);
    // The line edit drops its selection as it hands the focus on: the view keeps it.
    if (focused)
        m_view->setFocus(Qt::OtherFocusReason);
    m_syncing = false;
    viewCursorToLine();
}

void LongLineEdit::leaveLong() {
    const bool focused = holdsFocus(m_view);
    setFocusProxy(nullptr);
    setEchoMode(QLineEdit::Normal);
    if (focused)
        setFocus(Qt::OtherFocusReason);
    // The view's document stays: it holds the field's history.
    m_view->hide();
}

bool LongLineEdit::undoRedo(bool redo) {
    if (!m_view || isReadOnly())
        return false;
    QTextDocument* document = m_view->document();
    if (redo ? document->isRedoAvailable() : document->isUndoAvailable()) {
        {
            const QScopedValueRollback syncing(m_syncing, true);
            if (redo)
                m_view->redo();
            else
                m_view->undo();
        }
        takeViewText();
    }
    return true;
}

void LongLineEdit::recordEdit(const QString& before, const QString& after) {
    makeView(before);
    const qsizetype shorter = qMin(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype removedTo = before.size() - tail;
    const QString inserted = after.mid(head, after.size() - tail - head);
    const bool removal = inserted.isEmpty();

    QTextDocument* document = m_view->document();
    // A character typed or deleted next to the last one is part of the same step; a paste is a
    // step of its own, as in a line edit.
    const bool oneCharacter = removal ? removedTo - head == 1 : inserted.size() == 1 && removedTo == head;
    const bool goesOn = oneCharacter && m_typedTo >= 0 && m_typedRevision == document->revision() &&
                        m_typedRemoval == removal && (removal ? removedTo == m_typedTo : head == m_typedTo);
    const QScopedValueRollback syncing(m_syncing, true);
    QTextCursor cursor(document);
    if (goesOn)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    cursor.setPosition(m_view->documentPosition(int(head)));
    cursor.setPosition(m_view->documentPosition(int(removedTo)), QTextCursor::KeepAnchor);
    if (removal)
        cursor.removeSelectedText();
    else
        m_view->insert(cursor, inserted);
    cursor.endEditBlock();
    m_typedTo = oneCharacter ? head + inserted.size() : -1;
    m_typedRemoval = removal;
    m_typedRevision = document->revision();
}

void LongLineEdit::takeViewText() {
    const QString text = m_view->text();
    {
        const QScopedValueRollback syncing(m_syncing, true);
        setLineText(text);
    }
    m_typedTo = -1;
    if (text.size() > kLongestInLine) {
        if (isLong()) {
            viewCursorToLine();
        } else {
            copyViewCursor();
            enterLong();
        }
    } else {
        copyViewCursor();
        if (isLong())
            leaveLong();
    }
    emit textEdited(text);
    m_edited = false;
}

void LongLineEdit::lineCursorMoved(int from, int to) {
    if (!isLong() && !m_syncing && to > 0) {
        const QString text = QLineEdit::text();
        if (to < text.size() && text[to - 1] == u'\r' && text[to] == u'\n') {
            const int past = to > from ? to + 1 : to - 1;
            if (hasSelectedText()) {
                const int anchor = to == selectionStart() ? selectionEnd() : selectionStart();
                setSelection(anchor, past - anchor);
            } else {
                setCursorPosition(past);
            }
            return;
        }
    }
    lineCursorToView();
}

bool LongLineEdit::deleteLineEnd(bool backspace) {
    if (hasSelectedText())
        return false;
    const QString text = QLineEdit::text();
    const int at = cursorPosition() - (backspace ? 2 : 0);
    if (at < 0 || at + 1 >= text.size() || text[at] != u'\r' || text[at + 1] != u'\n')
        return false;
    setSelection(at, 2);
    del();
    return true;
}

void LongLineEdit::placeView() {
    if (!m_view)
        return;
    // Where QLineEdit draws its one line of text.
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    // The line's own buttons (its clear button) sit within that area: the view leaves them free to
    // be seen and clicked.
    const int middle = contents.center().x();
    for (const QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->isHidden())
            continue;
        const QRect at = button->geometry();
        if (at.center().x() > middle)
            contents.setRight(qMin(contents.right(), at.left() - 1));
        else
            contents.setLeft(qMax(contents.left(), at.right() + 1));
    }
    constexpr int kHorizontalMargin = 2;
    const int lineHeight = fontMetrics().height();
    m_view->setGeometry(contents.x() + kHorizontalMargin,
                        contents.y() + (contents.height() - lineHeight + 1) / 2,
                        contents.width() - 2 * kHorizontalMargin, lineHeight);
    m_view->ensureCursorVisible();
}

void LongLineEdit::dressView() {
    if (!m_view)
        return;
    // The line edit draws the frame and the ground; the view only its text and caret.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_view->setPalette(palette);
    m_view->setFont(font());
}

void LongLineEdit::lineTextChanged(const QString& text) {
    const bool edited = std::exchange(m_edited, false);
    if (m_syncing) {
        m_lastText = text;
        return;
    }
    // A handler of textEdited set another text before this change was told: that one was told
    // first and is the line's text.
    if (text != QLineEdit::text())
        return;
    const QString before = std::exchange(m_lastText, text);
    // A change the line keeps in its own history (clear(), as well as the user's edits) is an edit
    // of the field's one history; setText() leaves the line none.
    if (edited || QLineEdit::isUndoAvailable()) {
        recordEdit(before, text);
    } else {
        // A text set anew has no history, as in a line edit.
        m_typedTo = -1;
        if (m_view) {
            const QScopedValueRollback syncing(m_syncing, true);
            m_view->setText(text);
        }
    }
    if (text.size() > kLongestInLine) {
        if (!isLong())
            enterLong();
        else
            lineCursorToView();
    } else if (isLong()) {
        leaveLong();
    }
}

void LongLineEdit::viewTextChanged() {
    if (m_syncing || !isLong())
        return;
    takeViewText();
}

void LongLineEdit::lineCursorToView() {
    if (m_syncing || !isLong())
        return;
    const QScopedValueRollback syncing(m_syncing, true);
    placeLineCursor();
}

void LongLineEdit::placeLineCursor() {
    const int position = cursorPosition();
    int anchor = position;
    if (hasSelectedText())
        anchor = position == selectionStart() ? selectionEnd() : selectionStart();
    QTextCursor cursor = m_view->textCursor();
    cursor.setPosition(m_view->documentPosition(anchor));
    cursor.setPosition(m_view->documentPosition(position), QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
    m_view->ensureCursorVisible();
}

void LongLineEdit::viewCursorToLine() {
    if (m_syncing || !isLong())
        return;
    copyViewCursor();
}

void LongLineEdit::copyViewCursor() {
    const QTextCursor cursor = m_view->textCursor();
    const QList<int> breaks = SoftBreaks::positions(m_view->document());
    const int position = int(SoftBreaks::textPosition(breaks, cursor.position()));
    const int anchor = int(SoftBreaks::textPosition(breaks, cursor.anchor()));
    m_syncing = true;
    if (position == anchor)
        setCursorPosition(position);
    else
        setSelection(anchor, position - anchor);
    m_syncing = false;
}

bool LongLineEdit::insertLong(const QString& text) {
    if (isReadOnly() || isLong() ||
        QLineEdit::text().size() - selectedText().size() + text.size() <= kLongestInLine)
        return false;
    enterLong();
    QTextCursor cursor = m_view->textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    m_view->insert(cursor, text);
    cursor.endEditBlock();
    m_view->setTextCursor(cursor);
    m_view->ensureCursorVisible();
    return true;
}

bool LongLineEdit::event(QEvent* event) {
    if (m_relayingFocus && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        return true;
    // The line's buttons (its clear button) come and go and move as it lays them out: the view
    // follows them.
    if (event->type() == QEvent::ChildPolished) {
        if (auto* button = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(event)->child()))
            button->installEventFilter(this);
    }
    // The line's own text area is hidden under the view: a click on its edges does not move the
    // hidden caret, it gives the view the focus.
    if (isLong()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_view->setFocus(Qt::MouseFocusReason);
            [[fallthrough]];
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QLineEdit::event(event);
}

void LongLineEdit::keyPressEvent(QKeyEvent* event) {
    if (isLong()) {
        if (m_fromView) {
            if (passesOn(event))
                QLineEdit::keyPressEvent(event);
            else
                event->ignore();
            return;
        }
        // A key sent to the line edit itself is the view's to act on, as a key typed is.
        QCoreApplication::sendEvent(m_view, event);
        event->accept();
        return;
    }
    if (!isReadOnly() && event->matches(QKeySequence::Paste) &&
        insertLong(QGuiApplication::clipboard()->text())) {
        event->accept();
        return;
    }
    if ((event->matches(QKeySequence::Undo) && undoRedo(false)) ||
        (event->matches(QKeySequence::Redo) && undoRedo(true))) {
        event->accept();
        return;
    }
    if (!isReadOnly() &&
        (((event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) &&
          deleteLineEnd(true)) ||
         (event->matches(QKeySequence::Delete) && deleteLineEnd(false)))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = isLong() ? m_view->createStandardContextMenu() : createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!isLong()) {
        // QLineEdit's items, named in newer Qt, known by their shortcuts in older. Its Undo and
        // Redo would go through the line's own history, which holds only its latest edits.
        const auto is = [](const QAction* action, const QString& name, QKeySequence::StandardKey key) {
            return action->objectName() == name ||
                   action->text().endsWith(u'\t' + QKeySequence(key).toString(QKeySequence::NativeText));
        };
        for (QAction* action : menu->actions()) {
            const bool undo = is(action, QStringLiteral("edit-undo"), QKeySequence::Undo);
            const bool redo = is(action, QStringLiteral("edit-redo"), QKeySequence::Redo);
            if ((undo || redo) && m_view && !isReadOnly()) {
                QTextDocument* document = m_view->document();
                action->setEnabled(redo ? document->isRedoAvailable() : document->isUndoAvailable());
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this, [this, redo] { undoRedo(redo); });
            } else if (is(action, QStringLiteral("edit-paste"), QKeySequence::Paste)) {
                // A paste through the line would still be taken in when it comes to its text, but
                // after the line laid it out whole.
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this, [this] {
                    if (!insertLong(QGuiApplication::clipboard()->text()))
                        paste();
                });
            }
        }
    }
    menu->popup(event->globalPos());
}

void LongLineEdit::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!isLong() && data && data->hasText() && !isReadOnly() &&
        QLineEdit::text().size() + data->text().size() > kLongestInLine) {
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        if (insertLong(data->text())) {
            event->acceptProposedAction();
            return;
        }
    }
    QLineEdit::dropEvent(event);
}

void LongLineEdit::paintEvent(QPaintEvent* event) {
    // QLineEdit measures its whole text on every paint, hidden or not: a long one gets only the
    // frame and ground, as QLineEdit draws them, and the view draws the text.
    if (isLong() && QLineEdit::text().size() > kLongestInLine) {
        QPainter painter(this);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
        return;
    }
    QLineEdit::paintEvent(event);
}

void LongLineEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeView();
}

void LongLineEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        dressView();
        placeView();
        break;
    case QEvent::ReadOnlyChange:
        if (m_view)
            m_view->setReadOnly(isReadOnly());
        break;
    default:
        break;
    }
}

bool LongLineEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched->parent() == this && qobject_cast<QToolButton*>(watched)) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            placeView();
            break;
        default:
            break;
        }
        return QLineEdit::eventFilter(watched, event);
    }
    if (m_view && (watched == m_view || watched == m_view->viewport())) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!passesOn(key)) {
                QTextCursor::MoveOperation move;
                QTextCursor::MoveMode mode;
                if (endOfText(key, move, mode)) {
                    QTextCursor cursor = m_view->textCursor();
                    cursor.movePosition(move, mode);
                    m_view->setTextCursor(cursor);
                    m_view->ensureCursorVisible();
                    return true;
                }
                key->accept();
                static_cast<QObject*>(m_view)->event(key);
                if (key->isAccepted())
                    return true;
            }
            // What the view does not take goes on as from the line edit: through its filters and
            // its own handling (Return makes returnPressed), then to its parents.
            m_fromView = true;
            key->ignore();
            QCoreApplication::sendEvent(this, key);
            m_fromView = false;
            key->accept();
            return true;
        }
        case QEvent::ShortcutOverride: {
            // Return and the vertical keys stay free for the window's shortcuts, as a line edit
            // leaves them.
            auto* key = static_cast<QKeyEvent*>(event);
            if (passesOn(key)) {
                key->ignore();
                return true;
            }
            break;
        }
        case QEvent::Wheel:
            // A line field does not scroll with the wheel: the page around it does.
            event->ignore();
            return true;
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            // The line edit has the focus through the view: its own filters hear of it (a view that
            // follows the focused field), and it draws the focus ring.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            QFocusEvent relayed(event->type(), reason);
            m_relayingFocus = true;
            QCoreApplication::sendEvent(this, &relayed);
            m_relayingFocus = false;
            update();
            if (event->type() == QEvent::FocusOut && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason && QApplication::focusWidget() != this)
                emit editingFinished();
            break;
        }
        default:
            break;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

} // namespace cadrel::theme
