#include "core/output/MarkdownPatterns.h"

namespace cadrel::core {
namespace {

// "(*ANY)" makes every Unicode line terminator (CR included) end a line for "$" and ".", so "$"
// matches in front of a line's trailing CR, as the CRLF cases require.
QRegularExpression pattern(const char* source, bool ignoreCase = false) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (ignoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression expression(QStringLiteral("(*ANY)") + QString::fromLatin1(source), options);
    expression.optimize();
    return expression;
}

} // namespace

MarkdownPatterns::MarkdownPatterns()
    : heading(pattern("^(#{1,3}) (.+)$")), rule(pattern("^-{3,}$")),
      imageLine(pattern(R"(^!\[([^\]]*)\]\(([^)]+)\)$)")),
      bareImage(pattern(R"(^https?://\S+\.(png|jpe?g|gif|webp|svg|bmp|ico|avif)(\?[^\s]*)?$)", true)),
      bullet(pattern("^[-*] ")), numbered(pattern(R"(^\d+\. )")),
      tableSeparator(pattern(R"(^\|?\s*[-:]+[-| :]*$)")), headingStart(pattern("^#{1,3} ")) {}

const MarkdownPatterns& MarkdownPatterns::instance() {
    static const MarkdownPatterns patterns;
    return patterns;
}

} // namespace cadrel::core
