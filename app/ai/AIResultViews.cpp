/*
 * Builds the read-only views that show the AI tools' results: wrapped labels, captioned fields,
 * bulleted lists and a framed box for generated text. Each builder creates its widgets under the
 * parent it is given, so Qt's parent tree owns them, and returns the outermost one for the caller
 * to lay out. Field values and bullets go through wholeText, which picks a label or a scrolling
 * box by length. Object names such as "secondary" and "resultTextBox" are what AIToolStyle's sheet
 * selects on, so renaming one here drops its styling.
 */
#include "app/ai/AIResultViews.h"

#include "app/ai/AIStyle.h"
#include "app/outputs/AutoHeightTextView.h"

#include "theme/LongLineBreaks.h"
#include "theme/LongTextEdit.h"
#include "theme/SymbolImage.h"
#include "theme/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace cadrel::app::AIResultViews {
namespace {

using theme::TextStyles::TextStyle;

// How many lines of an item too long for a label its box shows at a time.
constexpr int kWholeItemLines = 6;

// A filled circle in a colour resolved from the palette at every paint.
class Dot : public QWidget {
public:
    Dot(std::function<QColor(const QPalette&)> color, QWidget* parent)
        : QWidget(parent), m_color(std::move(color)) {
        // Twice as tall as the circle: in a row aligned to the top, the circle covers only y 6 to
        // 12, which brings it down beside the first line of text.
        setFixedSize(6, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color(palette()));
        painter.drawEllipse(QRectF(0, 6, 6, 6));
    }

private:
    std::function<QColor(const QPalette&)> m_color;
};

// Installs the layout on owner, which must not have one yet: Qt refuses a second layout on the
// same widget.
QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    // A label lays out its whole text at once: a long one shows its start.
    QLabel* label = AIStyle::plainLabel(theme::LongLineBreaks::shownInLabel(text), font, parent);
    label->setWordWrap(true);
    return label;
}

QWidget* wholeText(const QString& text, const QFont& font, int lines, QWidget* parent) {
    // The limit is inclusive: a text of exactly kLongestPiece characters is still a label, one
    // more makes it a box.
    if (text.size() <= theme::LongLineBreaks::kLongestPiece)
        return plainLabel(text, font, parent);
    auto* box = new theme::LongTextEdit(parent);
    box->setObjectName(QStringLiteral("wholeResultText"));
    box->showAsScrollingBox(font, lines);
    // Without fill and border the box blends into its surroundings as a label would.
    box->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;border:none;}"));
    box->setText(text);
    return box;
}

QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = plainLabel(text, font, parent);
    label->setObjectName(QStringLiteral("secondary"));
    return label;
}

QLabel* heading(const QString& text, QWidget* parent) {
    return plainLabel(text, theme::TextStyles::font(TextStyle::headline), parent);
}

QLabel* caption(const QString& text, QWidget* parent) {
    QFont font = theme::TextStyles::font(TextStyle::caption2);
    // Only the font turns to upper case, so the label's text() still returns the caption as it was
    // passed in.
    font.setCapitalization(QFont::AllUppercase);
    return secondaryLabel(text, font, parent);
}

QWidget* resultTextBox(const QString& text, QWidget* parent) {
    // The fill and padding are the frame's; the text view inside cuts a long line for display
    // only, so a generated text of any length shows at once and copies as it came.
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("resultTextBox"));
    auto* view = new AutoHeightTextView(box);
    view->setObjectName(QStringLiteral("resultText"));
    view->setFont(theme::TextStyles::systemFont(13, QFont::Normal, true));
    view->showPlainText(text);
    // The layout adds no margin of its own, as the padding comes from the style sheet's
    // resultTextBox rule.
    column(box, 0)->addWidget(view);
    return box;
}

namespace {

// Callers create section first because the title needs it as its parent; it must still be without
// a layout, since column() installs one here.
QWidget* titledBox(QLabel* title, int spacing, const QString& text, QWidget* section) {
    QVBoxLayout* layout = column(section, spacing);
    layout->addWidget(title);
    layout->addWidget(resultTextBox(text, section));
    return section;
}

} // namespace

QWidget* headedTextBox(const QString& title, const QString& text, QWidget* parent) {
    auto* section = new QWidget(parent);
    return titledBox(heading(title, section), 6, text, section);
}

QWidget* captionedTextBox(const QString& title, const QString& text, QWidget* parent) {
    auto* section = new QWidget(parent);
    return titledBox(caption(title, section), 4, text, section);
}

// An empty list leaves just the heading. Each dot keeps its own copy of color and calls it at
// every paint, so the function must not refer to anything that can go before the section does.
QWidget* bulletSection(const QString& title, const QStringList& items,
                       std::function<QColor(const QPalette&)> color, QWidget* parent) {
    auto* section = new QWidget(parent);
    QVBoxLayout* layout = column(section, 6);
    layout->addWidget(heading(title, section));
    const QFont callout = theme::TextStyles::systemFont(12);
    for (const QString& item : items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new Dot(color, section), 0, Qt::AlignTop);
        // With stretch 1 against the dot's 0, the text takes all the remaining width and wraps
        // there.
        row->addWidget(wholeText(item, callout, kWholeItemLines, section), 1);
        // The row was made without a parent; addLayout hands it to the section's layout, which
        // then owns it.
        layout->addLayout(row);
    }
    return section;
}

QWidget* labeledResultField(const QString& label, const QString& value, QWidget* parent) {
    auto* field = new QWidget(parent);
    QVBoxLayout* layout = column(field, 2);
    layout->addWidget(caption(label, field));
    layout->addWidget(wholeText(value, theme::TextStyles::font(TextStyle::body), kWholeItemLines, field));
    return field;
}

} // namespace cadrel::app::AIResultViews
