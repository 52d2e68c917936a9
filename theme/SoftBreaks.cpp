#include "theme/SoftBreaks.h"

#include "theme/LongLineBreaks.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

namespace cadrel::theme {
namespace {

// The mark is a property of the break's own character: a paragraph's format would pass to the
// paragraph a deleted break joins it to.
constexpr int kContinuesLine = QTextFormat::UserProperty + 0x53;

// Joins every piece to the one before it again: each soft break is deleted.
void joinPieces(QTextDocument* document) {
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        if (!SoftBreaks::continuesLine(block))
            continue;
        cursor.setPosition(block.position() - 1);
        cursor.deleteChar();
    }
    cursor.endEditBlock();
}

} // namespace

void SoftBreaks::mark(QTextCharFormat& format, bool soft) {
    if (soft)
        format.setProperty(kContinuesLine, true);
    else
        format.clearProperty(kContinuesLine);
}

bool SoftBreaks::continuesLine(const QTextBlock& block) {
    return block.isValid() && block.blockNumber() > 0 && block.charFormat().boolProperty(kContinuesLine);
}

void SoftBreaks::cutLongParagraphs(QTextDocument* document) {
    QTextCursor cursor(document);
    bool editing = false;
    // From the end, so that the positions of the paragraphs still to cut stay as they are.
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        if (block.length() - 1 <= LongLineBreaks::kLongestPiece)
            continue;
        const QList<qsizetype> cuts = LongLineBreaks::cuts(block.text());
        if (cuts.isEmpty())
            continue;
        if (!editing) {
            // One change for the layout to take in, not one per cut.
            cursor.beginEditBlock();
            editing = true;
        }
        QTextBlockFormat piece = block.blockFormat();
        piece.setTopMargin(0);
        piece.setTextIndent(0);
        // A piece of a list item is no item of its own.
        if (QTextList* list = block.textList()) {
            piece.clearProperty(QTextFormat::ObjectIndex);
            piece.setIndent(list->format().indent());
        }
        // Only the last piece keeps the space below the paragraph.
        QTextBlockFormat inner = piece;
        inner.setBottomMargin(0);
        const int start = block.position();
        for (auto cut = cuts.crbegin(); cut != cuts.crend(); ++cut) {
            cursor.setPosition(start + int(*cut));
            QTextCharFormat soft = cursor.charFormat();
            mark(soft, true);
            cursor.insertBlock(cut == cuts.crbegin() ? piece : inner, soft);
        }
        cursor.setPosition(start);
        QTextBlockFormat head = cursor.blockFormat();
        head.setBottomMargin(0);
        cursor.setBlockFormat(head);
    }
    if (editing)
        cursor.endEditBlock();
}

QString SoftBreaks::plainText(const QTextDocument* document) {
    QString text;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        if (block != document->firstBlock() && !continuesLine(block))
            text += u'\n';
        text += block.text();
    }
    return text;
}

QMimeData* SoftBreaks::mimeData(const QTextCursor& selection) {
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(selection.selection());
    joinPieces(&copy);
    const QTextDocumentFragment whole(&copy);
    auto* data = new QMimeData;
    data->setText(whole.toPlainText());
    data->setHtml(whole.toHtml());
    return data;
}

} // namespace cadrel::theme
