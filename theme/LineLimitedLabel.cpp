#include "theme/LineLimitedLabel.h"

#include "theme/LongLineBreaks.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

namespace cadrel::theme {

LineLimitedLabel::LineLimitedLabel(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_maxLines(std::max(1, maxLines)) {
    // Its height follows the width it is given (a window resized, a splitter dragged): a fixed
    // policy would hold it to the height of the width it was first laid out at, cutting a second
    // line that a narrower width needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text) {
    m_text = text;
    updateGeometry();
    update();
}

void LineLimitedLabel::setColor(QColor (*color)(const QPalette&)) {
    m_color = color;
    update();
}

QStringList LineLimitedLabel::visibleLines(int width) const {
    return linesOf(m_text, m_maxLines, font(), width);
}

QStringList LineLimitedLabel::linesOf(const QString& shownText, int maxLines, const QFont& font, int width) {
    QStringList lines;
    if (width <= 0)
        return lines;
    maxLines = std::max(1, maxLines);
    // Line breaks in the text end lines too; a blank text still takes one (empty) line. A few lines
    // show no more than the start of a long text, and laying it all out would cost the square of an
    // unbroken run's length.
    QString text =
        LongLineBreaks::shownStart(shownText, LongLineBreaks::kLongestPiece + qsizetype(maxLines) * 512);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const qsizetype end = line.textStart() + line.textLength();
            QString shown;
            if (end < text.size() && text.at(end - 1) == QChar::LineSeparator) {
                // The line ends at a line break and more lines follow: it ends in "…" itself,
                // rather than showing the start of the next line as its own.
                shown = metrics.elidedText(text.mid(line.textStart(), line.textLength() - 1) + u'\u2026',
                                           Qt::ElideRight, width);
            } else {
                QString rest = text.mid(line.textStart());
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                shown = metrics.elidedText(rest, Qt::ElideRight, width);
            }
            lines.append(shown);
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const {
    return int(visibleLines(width).size()) * QFontMetrics(font()).lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const {
    const int width = std::max(this->width(), 100);
    return QSize(QFontMetrics(font()).horizontalAdvance(m_text.left(80)), heightForWidth(width));
}

// The hint's height is the present width's: a new width that changes the count of lines tells the
// layouts that read the hint rather than ask the height for their width.
void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int before = std::max(event->oldSize().width(), 100);
    const int now = std::max(width(), 100);
    if (before != now && heightForWidth(before) != heightForWidth(now))
        updateGeometry();
}

QSize LineLimitedLabel::minimumSizeHint() const {
    return QSize(20, QFontMetrics(font()).lineSpacing());
}

void LineLimitedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color ? m_color(palette()) : palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString& line : visibleLines(width())) {
        QString shown = line;
        shown.remove(QChar::LineSeparator);
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                         shown);
        y += metrics.lineSpacing();
    }
}

} // namespace cadrel::theme
