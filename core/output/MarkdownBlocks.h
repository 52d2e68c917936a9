#pragma once

#include "core/output/MarkdownBlock.h"

#include <QList>
#include <QString>

namespace cadrel::core {

// The blocks of one markdown text, in order: the text, held once and shared with whoever else
// holds it, and where each block lies in it. A block's parts are read only when it is drawn, so a
// long text's blocks cost a small fraction of the text.
class MarkdownBlocks {
public:
    MarkdownBlocks() = default;
    MarkdownBlocks(QString source, QList<MarkdownSpan> spans)
        : m_source(std::move(source)), m_spans(std::move(spans)) {}

    qsizetype size() const { return m_spans.size(); }
    bool isEmpty() const { return m_spans.isEmpty(); }
    MarkdownBlock at(qsizetype index) const { return MarkdownBlock(m_source, m_spans.at(index)); }
    MarkdownBlock first() const { return at(0); }
    MarkdownBlock last() const { return at(size() - 1); }
    const QString& source() const { return m_source; }
    const QList<MarkdownSpan>& spans() const { return m_spans; }

    // Block by block: the same kinds read from the same lines, wherever they lie in their texts.
    friend bool operator==(const MarkdownBlocks& a, const MarkdownBlocks& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!(a.at(i) == b.at(i)))
                return false;
        return true;
    }

private:
    QString m_source;
    QList<MarkdownSpan> m_spans;
};

} // namespace cadrel::core
