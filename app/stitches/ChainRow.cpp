/*
 * Builds one row of a chain and keeps its preview cut to two lines at the width the row currently
 * has. The full preview text is stored in the row, and the label only ever receives a cut made
 * from it, so a wider row can show more again. The constructor and later calls of setPreview lead
 * to the same fitting step, which an event filter on the label repeats when its width changes. The
 * buttons do nothing themselves: their clicks leave as signals, and the receiver decides what
 * happens to the chain.
 */
#include "app/stitches/ChainRow.h"

#include "app/stitches/StitchStyle.h"
#include "theme/ElidedLabel.h"
#include "theme/LongLineBreaks.h"
#include "theme/MacDesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

// The first two lines the text wraps into at this width, the second cut with an ellipsis when more
// follows: a long preview reads from its start, never from its middle. The lines keep their blanks:
// a preview shows the text as written, an indented line of code with its indent.
QString firstTwoLines(const QString& whole, const QFont& font, int width) {
    // Two lines of a row never hold this many characters: what lies past it is never laid out, so
    // a megabyte with no blank costs what its first line does.
    const QString text = whole.left(theme::LongLineBreaks::kLongestPiece);
    // A label that has not been laid out yet can have no usable width. The text then goes back
    // unwrapped, and the resize that brings a real width cuts it.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks fall between words where possible. A word longer than the line is broken inside, so
    // it cannot run past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // Stays -1 when the text fits on one line, which tells the cut below that there is no second
    // line to replace.
    int secondStart = -1;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == 1)
            secondStart = line.textStart();
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    // Asking for a third line is only a probe and must come before endLayout(). Text dropped by
    // the length limit above counts as more, too.
    const bool more = layout.createLine().isValid() || text.size() < whole.size();
    layout.endLayout();
    // The cut starts from everything after the first line, not from the second line alone, which
    // already fits and would get no ellipsis. If "alpha beta gamma" wraps one word to a line,
    // "beta gamma" is what gets shortened.
    if (more && secondStart >= 0)
        lines[1] = QFontMetrics(font).elidedText(text.mid(secondStart), Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The index counts from 0 and is shown from 1, so index 0 reads "1". isFirst and isLast only
// disable the move that would leave the chain; a single member has both disabled.
ChainRow::ChainRow(qsizetype index, const core::StitchPromptPreview& prompt, bool isFirst, bool isLast,
                   const QString& previewText, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chainRow"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumHeight(56);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    QLabel* position = StitchStyle::plainLabel(QString::number(index + 1), QStringLiteral("secondary"), this);
    position->setFixedWidth(36);
    position->setAlignment(Qt::AlignCenter);
    QFont bold = position->font();
    bold.setPixelSize(13);
    bold.setWeight(QFont::DemiBold);
    position->setFont(bold);
    layout->addWidget(position);
    layout->addWidget(StitchStyle::rule(this, Qt::Vertical));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(12, 9, 12, 9);
    texts->setSpacing(2);
    // One line: a title wider than the row ends in "…" (the tooltip has it whole).
    m_title =
        new theme::ElidedLabel(prompt.title.isEmpty() ? QStringLiteral("Untitled") : prompt.title, this);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    m_title->setMinimumWidth(40);
    // Ignored makes the layout disregard the title's own width, so a long title cannot widen the
    // row.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_preview = StitchStyle::plainLabel(QString(), QString(), this);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_preview->installEventFilter(this);
    texts->addWidget(m_title);
    texts->addWidget(m_preview);
    layout->addLayout(texts, 1);
    setPreview(previewText);

    auto* moves = new QVBoxLayout;
    moves->setContentsMargins(0, 0, 4, 0);
    moves->setSpacing(2);
    moves->addStretch(1);
    m_up = new QPushButton(QStringLiteral("\u25B2"), this);
    m_down = new QPushButton(QStringLiteral("\u25BC"), this);
    for (QPushButton* move : {m_up, m_down}) {
        move->setObjectName(QStringLiteral("move"));
        move->setFixedSize(22, 18);
        moves->addWidget(move);
    }
    moves->addStretch(1);
    m_up->setToolTip(QStringLiteral("Move up"));
    m_down->setToolTip(QStringLiteral("Move down"));
    m_up->setEnabled(!isFirst);
    m_down->setEnabled(!isLast);
    layout->addLayout(moves);

    layout->addWidget(StitchStyle::rule(this, Qt::Vertical));
    m_copy = new QPushButton(this);
    m_copy->setObjectName(QStringLiteral("plain"));
    m_copy->setToolTip(QStringLiteral("Copy this prompt with variables filled"));
    m_copy->setFixedWidth(32);
    m_copy->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(m_copy);
    layout->addWidget(StitchStyle::rule(this, Qt::Vertical));
    m_remove = new QPushButton(QStringLiteral("\u2715"), this);
    m_remove->setObjectName(QStringLiteral("plain"));
    m_remove->setToolTip(QStringLiteral("Remove from chain"));
    m_remove->setFixedWidth(28);
    m_remove->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(m_remove);
    // The copy button was made without text; this call gives it its normal sign.
    setJustCopied(false);

    connect(m_up, &QPushButton::clicked, this, &ChainRow::moveUp);
    connect(m_down, &QPushButton::clicked, this, &ChainRow::moveDown);
    connect(m_copy, &QPushButton::clicked, this, &ChainRow::copy);
    connect(m_remove, &QPushButton::clicked, this, &ChainRow::remove);
}

// The green is resolved when this is called and written into the button's own style sheet. An
// empty sheet removes it again.
void ChainRow::setJustCopied(bool copied) {
    m_copy->setText(copied ? QStringLiteral("\u2713") : QStringLiteral("\u2398"));
    m_copy->setStyleSheet(
        copied ? QStringLiteral("color:%1;").arg(theme::MacDesignTokens::greenText().resolve(this).name())
               : QString());
}

void ChainRow::setPreview(const QString& previewText) {
    const bool empty = previewText.isEmpty();
    // The placeholder takes the place of an empty text here, so previewText() returns "(empty)"
    // for it as well.
    m_previewText = empty ? QStringLiteral("(empty)") : previewText;
    m_preview->setObjectName(empty ? QStringLiteral("tertiary") : QStringLiteral("secondary"));
    QFont font = m_preview->font();
    font.setPixelSize(11);
    font.setItalic(empty);
    m_preview->setFont(font);
    // A style sheet rule chosen by object name is not applied again when the name changes;
    // unpolish and polish force that. The wrapping comes last because it measures with the label's
    // final font.
    m_preview->style()->unpolish(m_preview);
    m_preview->style()->polish(m_preview);
    wrapPreview();
}

void ChainRow::wrapPreview() {
    m_preview->setText(firstTwoLines(m_previewText, m_preview->font(), m_preview->contentsRect().width()));
    // A scroll area gives its content no more than the minimum: the lines shown need that room.
    m_preview->setMinimumHeight(m_preview->sizeHint().height());
}

bool ChainRow::eventFilter(QObject* watched, QEvent* event) {
    // Only a new width changes where lines break. Wrapping sets the label's minimum height, and
    // reacting to the height change that follows would wrap again for nothing.
    if (watched == m_preview && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().width() != m_preview->width())
        wrapPreview();
    return QWidget::eventFilter(watched, event);
}

} // namespace cadrel::app
