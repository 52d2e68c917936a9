#pragma once

#include <QWidget>

namespace cadrel::theme {

// Plain text wrapped to at most a number of lines, the last one elided when the text is longer.
// The text is never read as markup. As tall as the lines it shows at the width its layout gives it.
class LineLimitedLabel : public QWidget {
    Q_OBJECT
public:
    LineLimitedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text colour, taken from the palette each time the label is drawn.
    void setColor(QColor (*color)(const QPalette&));
    // The lines the text takes at a width, at most maxLines.
    QStringList visibleLines(int width) const;
    // The same for any text and font, without a label.
    static QStringList linesOf(const QString& text, int maxLines, const QFont& font, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
    int m_maxLines;
    QColor (*m_color)(const QPalette&) = nullptr;
};

} // namespace cadrel::theme
