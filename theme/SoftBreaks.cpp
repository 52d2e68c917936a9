#include "theme/SoftBreaks.h"

#include "theme/LongLineBreaks.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

#include <algorithm>

namespace cadrel::theme {
namespace {

// The mark is a property of the break's own character: a paragraph's format would pass to the
// paragraph a deleted break joins it to.
constexpr int kContinuesLine = QTextFormat::UserProperty + 0x53;
// The line end a plain text had where a paragraph of its document ends, when it was no LF.
constexpr int kStoredLineEnd = QTextFormat::UserProperty + 0x54;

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

void SoftBreaks::insertBreak(QTextCursor& cursor, bool soft) {
    QTextCharFormat plain = cursor.charFormat();
    mark(plain, false);
    QTextCharFormat marked = plain;
    mark(marked, soft);
    cursor.insertBlock(cursor.blockFormat(), marked);
    // What is typed or inserted next is text, not a mark.
    cursor.setCharFormat(plain);
}

void SoftBreaks::insert(QTextCursor& cursor, const QString& given) {
    // One rule for every way text comes in: QTextCursor::insertText would take a CR LF as one
    // break, but the text is cut here line by line, and a CR of its own would be a second.
    const QString text = LongLineBreaks::withNewlines(given);
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    QList<qsizetype> cuts = LongLineBreaks::cuts(QString(before + text));
    cuts.removeIf([&](qsizetype cut) { return cut <= before.size(); });
    for (qsizetype& cut : cuts)
        cut -= before.size();

    cursor.beginEditBlock();
    qsizetype from = 0;
    qsizetype nextCut = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const bool lineEnds = at < text.size() && text[at] == u'\n';
        const bool cutHere = nextCut < cuts.size() && cuts[nextCut] == at;
        if (!lineEnds && !cutHere)
            continue;
        if (at > from)
            cursor.insertText(text.mid(from, at - from));
        insertBreak(cursor, !lineEnds);
        if (cutHere)
            ++nextCut;
        from = lineEnds ? at + 1 : at;
    }
    if (from < text.size())
        cursor.insertText(text.mid(from));
    cursor.endEditBlock();
}

QString SoftBreaks::plainText(const QTextDocument* document) {
    return plainText(document, 0, document->characterCount() - 1);
}

QString SoftBreaks::plainText(const QTextDocument* document, int from, int to) {
    QString out;
    if (to <= from)
        return out;
    out.reserve(to - from);
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;) {
        const int start = qMax(from, block.position());
        const int end = qMin(to, block.position() + block.length() - 1);
        if (end > start)
            out += QStringView(block.text()).mid(start - block.position(), end - start);
        const QTextBlock next = block.next();
        if (next.isValid() && next.position() <= to && !continuesLine(next))
            out += u'\n';
        block = next;
    }
    return out;
}

QList<int> SoftBreaks::positions(const QTextDocument* document) {
    QList<int> found;
    for (QTextBlock block = document->firstBlock().next(); block.isValid(); block = block.next()) {
        if (continuesLine(block))
            found.append(block.position() - 1);
    }
    return found;
}

qsizetype SoftBreaks::textPosition(const QList<int>& softBreaks, int documentPosition) {
    // Each soft break before the position is one document position that is no text.
    const auto before = std::lower_bound(softBreaks.cbegin(), softBreaks.cend(), documentPosition);
    return documentPosition - (before - softBreaks.cbegin());
}

int SoftBreaks::documentPosition(const QList<int>& softBreaks, qsizetype textPosition, bool afterBreak) {
    // The i-th soft break (from 0) stands at text position softBreaks[i] - i.
    qsizetype low = 0;
    qsizetype high = softBreaks.size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        const qsizetype at = softBreaks[mid] - mid;
        if (at < textPosition || (afterBreak && at == textPosition))
            low = mid + 1;
        else
            high = mid;
    }
    return int(textPosition + low);
}

void SoftBreaks::setPlainText(QTextDocument* document, const QString& text) {
    document->setPlainText(text);
    if (!text.contains(u'\r') && !text.contains(QChar::ParagraphSeparator) && !text.contains(QChar(0xfdd0)) &&
        !text.contains(QChar(0xfdd1)))
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // The same characters end a paragraph here as in QTextCursor::insertText().
    QTextBlock next = document->firstBlock().next();
    for (qsizetype at = 0; at < text.size() && next.isValid(); ++at) {
        const QChar c = text[at];
        QString stored;
        if (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') {
            stored = QStringLiteral("\r\n");
            ++at;
        } else if (c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1)) {
            stored = c;
        } else if (c != u'\n') {
            continue;
        }
        if (!stored.isEmpty()) {
            cursor.setPosition(next.position() - 1);
            cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setProperty(kStoredLineEnd, stored);
            cursor.mergeCharFormat(format);
        }
        next = next.next();
    }
    cursor.endEditBlock();
}

QMimeData* SoftBreaks::mimeData(const QTextCursor& selection, LineSeparators lineSeparators) {
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(selection.selection());
    joinPieces(&copy);
    const QTextDocumentFragment whole(&copy);
    // toPlainText() would also turn each no-break space into a plain one: only the document's own
    // separators of paragraphs, lines and frames become line feeds.
    const bool lineBreaks = lineSeparators == LineSeparators::breaks;
    const QString raw = whole.toRawText();
    QString text;
    text.reserve(raw.size());
    for (qsizetype at = 0; at < raw.size(); ++at) {
        const QChar c = raw[at];
        if (c == QChar::ParagraphSeparator) {
            // The document's positions are those of its raw text: the paragraph after the end is
            // the one whose break character it is.
            const QVariant stored = copy.findBlock(int(at) + 1).charFormat().property(kStoredLineEnd);
            text += stored.isValid() ? stored.toString() : QStringLiteral("\n");
        } else if ((lineBreaks && c == QChar::LineSeparator) || c == QChar(0xfdd0) || c == QChar(0xfdd1)) {
            text += u'\n';
        } else {
            text += c;
        }
    }
    auto* data = new QMimeData;
    data->setText(text);
    data->setHtml(whole.toHtml());
    return data;
}

} // namespace cadrel::theme
