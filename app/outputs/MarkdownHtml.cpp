/*
 * Turns one parsed markdown block into HTML for Qt's rich text. document() wraps what block()
 * returns in a body that sets the default colour and size; block() picks the markup by kind and
 * hands lists and tables to their own builders. Text taken from the block goes through
 * inlineHtml(), and colours arrive in a Colors value that forWidget() resolves beforehand, so the
 * builders keep no state and need no widget. MarkdownDocument is declared to make the same
 * paragraphs and formats directly, so a size, margin or colour changed here has to match there.
 */
#include "app/outputs/MarkdownHtml.h"

#include "app/outputs/OutputCardPainter.h"
#include "core/output/InlineMarkdown.h"
#include "theme/ColorMath.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <QWidget>

namespace cadrel::app {
namespace {

using OutputCardPainter::gray;
using OutputCardPainter::withAlpha;

using core::MarkdownBlock;
using core::MarkdownBlockKind;

QString css(const QColor& color) {
    return theme::ColorMath::css(color);
}

// Qt's rich text takes opaque bgcolor attributes best; blend translucent fills over the surface.
QString solid(const QColor& color, const QColor& under) {
    // Weights each channel by the alpha of `color`: at alpha 0.5, a channel of 0.2 over 1.0 gives
    // 0.1 + 0.5 = 0.6. The alpha of `under` is ignored, so the blend is only right over an opaque
    // surface. name() then writes #rrggbb, with no alpha part.
    const qreal a = color.alphaF();
    return QColor::fromRgbF(color.redF() * a + under.redF() * (1 - a),
                            color.greenF() * a + under.greenF() * (1 - a),
                            color.blueF() * a + under.blueF() * (1 - a))
        .name();
}

QString inlineHtml(const QString& text, const MarkdownHtml::Colors& colors) {
    return core::InlineMarkdown::toHtml(text, colors.link.name());
}

} // namespace

// Resolves the colours once, for the widget's palette and surface at the time of the call. The
// result is a plain value that doesn't follow later changes, so a new theme needs a new call and
// the HTML made again.
MarkdownHtml::Colors MarkdownHtml::Colors::forWidget(const QWidget* widget) {
    const QPalette palette = widget->palette();
    const QColor surface = theme::MacDesignTokens::surface().resolve(widget);
    Colors colors;
    colors.primary = theme::SystemColors::label(palette);
    colors.secondary = theme::SystemColors::secondaryLabel(palette);
    colors.tertiary = theme::SystemColors::tertiaryLabel(palette);
    colors.quoteBar = QColor(solid(withAlpha(theme::MacDesignTokens::indigo(), 0.5), surface));
    colors.hairline = QColor(solid(theme::MacDesignTokens::hairline().resolve(widget), surface));
    colors.headerFill = QColor(solid(gray(0.05), surface));
    colors.stripeFill = QColor(solid(gray(0.03), surface));
    colors.link = theme::MacDesignTokens::blueText().resolve(widget);
    return colors;
}

// The kinds refused here are the ones for which block() returns an empty string.
bool MarkdownHtml::isText(MarkdownBlockKind kind) {
    return kind != MarkdownBlockKind::codeBlock && kind != MarkdownBlockKind::image;
}

// Both values go into one arg() call, which fills the places in a single pass. With chained calls,
// a "%1" or "%2" in the block's own text could be taken for a place to fill.
QString MarkdownHtml::document(const MarkdownBlock& block, const Colors& colors) {
    return QStringLiteral("<html><body style=\"color:%1; font-size:13px;\">%2</body></html>")
        .arg(css(colors.primary), MarkdownHtml::block(block, colors));
}

QString MarkdownHtml::block(const MarkdownBlock& block, const Colors& colors) {
    switch (block.kind()) {
    case MarkdownBlockKind::heading: {
        // Level 1 gives 20px with 8px above, level 2 gives 17px with 4px, and any deeper level
        // 14px with 4px. The text is filled in last, so a "%1" typed in a heading is not replaced
        // by a number.
        const int size = block.level() == 1 ? 20 : block.level() == 2 ? 17 : 14;
        const int above = block.level() == 1 ? 8 : 4;
        return QStringLiteral("<p style=\"margin-top:%1px; margin-bottom:0; font-size:%2px; "
                              "font-weight:700;\">%3</p>")
            .arg(above)
            .arg(size)
            .arg(inlineHtml(block.text(), colors));
    }
    case MarkdownBlockKind::paragraph:
        return QStringLiteral("<p style=\"margin-top:0; margin-bottom:0; line-height:130%;\">%1</p>")
            .arg(inlineHtml(block.text(), colors));
    case MarkdownBlockKind::blockquote:
        // The bar is an empty cell 3px wide whose background is the quote colour, so it grows with
        // the height of the text beside it.
        return QStringLiteral(
                   "<table cellspacing=\"0\" cellpadding=\"0\" ><tr>"
                   "<td width=\"3\" bgcolor=\"%1\"></td>"
                   "<td style=\"padding:4px 0 4px 10px; color:%2; font-style:italic;\">%3</td></tr></table>")
            .arg(colors.quoteBar.name(), css(colors.secondary), inlineHtml(block.text(), colors));
    case MarkdownBlockKind::unorderedList:
    case MarkdownBlockKind::orderedList:
        return list(block, colors);
    case MarkdownBlockKind::table:
        return table(block, colors);
    case MarkdownBlockKind::horizontalRule:
        return QStringLiteral("<hr />");
    // Listed by name rather than under a default label, so that a compiler can warn when a new
    // kind has no case.
    case MarkdownBlockKind::codeBlock:
    case MarkdownBlockKind::image:
        break;
    }
    return {};
}

QString MarkdownHtml::list(const MarkdownBlock& block, const Colors& colors) {
    // A two-column table keeps the markers in the secondary colour and the items aligned at the top.
    const bool ordered = block.kind() == MarkdownBlockKind::orderedList;
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" style=\"margin-left:4px;\">");
    const QStringList items = block.items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Numbers come from the position in the list, starting at 1, whatever the markdown source
        // used.
        const QString marker = ordered ? QString::number(i + 1) + QLatin1Char('.') : QStringLiteral("\u2022");
        html += QStringLiteral("<tr><td valign=\"top\" style=\"padding:0 6px %1px 0; color:%2;\">%3</td>"
                               "<td valign=\"top\" style=\"padding-bottom:%1px;\">%4</td></tr>")
                    .arg(i + 1 < items.size() ? 3 : 0)
                    .arg(css(colors.secondary), marker, inlineHtml(items.at(i), colors));
    }
    return html + QStringLiteral("</table>");
}

QString MarkdownHtml::table(const MarkdownBlock& block, const Colors& colors) {
    const QStringList header = block.items();
    const QList<QStringList> rows = block.rows();
    // The widest row sets the column count, header included: a header of 2 cells over a row of 3
    // gives 3 columns.
    qsizetype columns = header.size();
    for (const QStringList& row : rows)
        columns = std::max(columns, row.size());
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" "
                                  "style=\"border-collapse:collapse; border:1px solid %1; "
                                  "font-size:12px;\">")
                       .arg(colors.hairline.name());
    auto cells = [&](const QStringList& texts, const QString& attributes) {
        QString row;
        // value() returns an empty string past the end of a short row, so it is filled up with
        // empty cells that still carry border and fill.
        for (qsizetype c = 0; c < columns; ++c)
            row += QStringLiteral("<td %1 style=\"padding:6px 10px; border:1px solid %2;\">%3</td>")
                       .arg(attributes, colors.hairline.name(), inlineHtml(texts.value(c), colors));
        return row;
    };
    html += QStringLiteral("<tr style=\"font-weight:600;\">") +
            cells(header, QStringLiteral("bgcolor=\"%1\"").arg(colors.headerFill.name())) +
            QStringLiteral("</tr>");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Counts body rows from 0, so the second, fourth and so on are striped and the first stays
        // plain under the header's fill.
        const QString fill =
            r % 2 == 1 ? QStringLiteral("bgcolor=\"%1\"").arg(colors.stripeFill.name()) : QString();
        html += QStringLiteral("<tr>") + cells(rows.at(r), fill) + QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace cadrel::app
