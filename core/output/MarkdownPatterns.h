#pragma once

#include <QRegularExpression>

namespace cadrel::core {

// The line patterns of the markdown reader, compiled once, shared by the parser that finds the
// blocks and by the blocks that read their parts from their lines again when they are drawn.
struct MarkdownPatterns {
    QRegularExpression heading;
    QRegularExpression rule;
    QRegularExpression imageLine;
    QRegularExpression bareImage;
    QRegularExpression bullet;
    QRegularExpression numbered;
    QRegularExpression tableSeparator;
    QRegularExpression headingStart;

    static const MarkdownPatterns& instance();

private:
    MarkdownPatterns();
};

} // namespace cadrel::core
