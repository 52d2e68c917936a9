/*
 * Lays the text out as a single run and cuts the wrapped lines from it as strings, up to the
 * number asked for.
 */
#include "app/quickpanel/QuickPanelPreviewText.h"

#include "theme/LongLineBreaks.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

namespace cadrel::app {

QStringList QuickPanelPreviewText::lines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QString run = theme::LongLineBreaks::withNewlines(text);
    // A line separator would break the layout's line too.
    run.replace(u'\n', u' ').replace(QChar::LineSeparator, u' ');
    QTextLayout layout(run, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    qsizetype lastStart = 0;
    bool more = false;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // One line beyond the limit is created only to learn whether text is left over.
        if (shown.size() == maxLines) {
            more = true;
            break;
        }
        line.setLineWidth(width);
        lastStart = line.textStart();
        shown << run.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Eliding the last line alone would add no ellipsis, as it was already wrapped to the width,
    // so the text from its start to the very end is passed.
    if (more)
        shown.last() = QFontMetricsF(font).elidedText(run.mid(lastStart), Qt::ElideRight, width);
    return shown;
}

} // namespace cadrel::app
