/*
 * Builds the sheet's fixed frame once and redraws only the area under the header as the evaluation
 * goes from waiting to an answer. The constructor calls showState() for the waiting view and then
 * starts evaluate(), which awaits Evaluation::run(), stores the outcome in m_evaluation and calls
 * showState() again. showState() empties m_content before filling it, so the widget pointers
 * behind the accessors belong to the latest rebuild.
 */
#include "app/ai/EvaluatePromptSheet.h"

#include "app/ai/AIResultViews.h"
#include "app/ai/AIStyle.h"
#include "app/common/CoroutineGuard.h"
#include "theme/AppColors.h"
#include "theme/DialogReturnKey.h"
#include "theme/Hairline.h"
#include "theme/LongTextEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

using theme::TextStyles::TextStyle;

QFont calloutFont(QFont::Weight weight = QFont::Normal, bool monospaced = false) {
    return theme::TextStyles::systemFont(12, weight, monospaced);
}

using AIStyle::plainLabel;
using AIStyle::symbolLabel;

// The switch has no default, so a compiler can warn when a Band is added without a colour; the
// return after it is reached only by a value outside the enum.
QColor bandColor(Evaluation::Band band) {
    switch (band) {
    case Evaluation::Band::orange:
        return theme::MacDesignTokens::orange();
    case Evaluation::Band::yellow:
        return theme::MacDesignTokens::yellow();
    case Evaluation::Band::green:
        return theme::MacDesignTokens::green();
    }
    return theme::MacDesignTokens::green();
}

// These names are data for the bar's "band" property, not words for the user, so they are not
// translated.
const char* bandName(Evaluation::Band band) {
    switch (band) {
    case Evaluation::Band::orange:
        return "orange";
    case Evaluation::Band::yellow:
        return "yellow";
    case Evaluation::Band::green:
        return "green";
    }
    return "";
}

} // namespace

EvaluatePromptSheet::EvaluatePromptSheet(AIServices services, QString promptText, ApplyRewrite onApplyRewrite,
                                         QWidget* parent)
    : QDialog(parent), m_promptText(std::move(promptText)), m_onApplyRewrite(std::move(onApplyRewrite)) {
    theme::DialogReturnKey::guard(this);
    setWindowTitle(tr("Evaluate prompt"));
    setMinimumSize(560, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(new theme::Hairline(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    // Later rebuilds all go into this one column, and its parentWidget() is the body that new
    // blocks take as their parent.
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(24, 24, 24, 24);
    m_content->setSpacing(16);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // m_evaluation starts out as loading, so this draws the progress line before the request is
    // made. The task that evaluate() returns is not kept; the coroutine carries on without it.
    showState();
    evaluate(services);
}

EvaluatePromptSheet* EvaluatePromptSheet::open(AIServices services, const QString& promptText,
                                               ApplyRewrite onApplyRewrite, QWidget* parent) {
    auto* sheet = new EvaluatePromptSheet(services, promptText, std::move(onApplyRewrite), parent);
    // The pointer returned below dangles once the sheet has closed, so a caller that keeps it
    // should hold it in a QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // show() does not block as exec() would, so the caller gets the sheet while it is still open.
    sheet->show();
    return sheet;
}

QWidget* EvaluatePromptSheet::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 24, 12);
    row->setSpacing(8);
    QFont titleFont = theme::TextStyles::font(TextStyle::title3);
    titleFont.setBold(true);
    row->addWidget(
        symbolLabel(QStringLiteral("checkmark.seal"), palette().color(QPalette::WindowText), 20, header));
    row->addWidget(plainLabel(tr("Evaluate prompt"), titleFont, header));
    row->addStretch(1);
    m_done = new QPushButton(tr("Done"), header);
    // Escape reaches the dialog's reject, which closes the sheet as "Done" does.
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_done);
    return header;
}

QCoro::Task<> EvaluatePromptSheet::evaluate(AIServices services) {
    // The request runs on the long-lived service; the outcome is shown only while the sheet exists.
    const auto outcome = co_await whileAlive(this, Evaluation::run(services.ai, m_promptText));
    // An empty outcome means the sheet went away during the wait, so no member may be touched from
    // here on. run() took the prompt text by value and does not depend on the sheet either.
    if (!outcome)
        co_return;
    // This replaces the whole state, and with it the loading flag, which run() has cleared for
    // success and failure alike.
    m_evaluation = *outcome;
    showState();
    // Comes after the rebuild, so a listener already finds the new bars, sections or error line
    // through the accessors.
    emit evaluated();
}

// Removes the items from the front until takeAt() returns null. The layout gives up the item,
// which is deleted here, while its widget belongs to the body and needs its own deletion; the
// closing stretch has no widget.
void EvaluatePromptSheet::clearContent() {
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old widgets live on until the event loop deletes them, so the pointers are dropped now.
    // With the lists empty, scoreBar(0) gives null instead of a bar about to vanish. m_done stays,
    // as it sits in the header.
    m_status = nullptr;
    m_bars.clear();
    m_numbers.clear();
    m_failureModes.clear();
    m_failureSection = nullptr;
    m_rewriteSection = nullptr;
    m_useRewrite = nullptr;
}

// Draws one of three views from m_evaluation: loading comes before an error, and an error before a
// result. With none of them set, only the stretch remains.
void EvaluatePromptSheet::showState() {
    clearContent();
    QWidget* body = m_content->parentWidget();
    if (m_evaluation.loading) {
        auto* row = new QWidget(body);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* spinner = new QProgressBar(row);
        // A range from 0 to 0 turns the bar into a busy indicator, as the progress of the request
        // is not known.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(60);
        line->addWidget(spinner);
        m_status = plainLabel(tr("Scoring the prompt…"), calloutFont(), row);
        m_status->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(m_status, 1);
        m_content->addWidget(row);
    } else if (m_evaluation.error) {
        auto* row = new QWidget(body);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        // Small orange words: the orange's text shade, which reads on the light sheet too.
        const QColor orange = theme::MacDesignTokens::orangeText().resolve(this);
        line->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), orange, 16, row), 0,
                        Qt::AlignTop);
        // m_status serves both the waiting line and the error line, and is null while a result is
        // shown.
        m_status = plainLabel(*m_evaluation.error, calloutFont(), row);
        m_status->setWordWrap(true);
        QPalette palette = m_status->palette();
        palette.setColor(QPalette::WindowText, orange);
        m_status->setPalette(palette);
        line->addWidget(m_status, 1);
        m_content->addWidget(row);
    } else if (m_evaluation.result) {
        const core::EvaluationResult& result = *m_evaluation.result;
        // Scores are shown for any result, while the two sections below depend on its content and
        // leave their pointers null when they are left out.
        m_content->addWidget(scoresBlock(result.scores));
        if (!result.failureModes.isEmpty())
            m_content->addWidget(m_failureSection = failureModesBlock(result.failureModes));
        // Compared with the text that was sent for grading, which the sheet has kept since it
        // opened.
        if (Evaluation::offersRewrite(result.recommendedPromptText, m_promptText))
            m_content->addWidget(m_rewriteSection = rewriteBlock(result.recommendedPromptText));
    }
    // Takes up the spare height, so that short content stays at the top instead of being spread
    // out.
    m_content->addStretch(1);
}

QWidget* EvaluatePromptSheet::scoresBlock(const core::EvaluationScores& scores) {
    auto* block = new QWidget(m_content->parentWidget());
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(plainLabel(tr("Scores"), theme::TextStyles::font(TextStyle::headline), block));
    const std::pair<QString, qint64> rows[] = {{tr("Clarity"), scores.clarity},
                                               {tr("Specificity"), scores.specificity},
                                               {tr("Safety"), scores.safety}};
    // A score of 72 fills 72 of 100 in yellow and reads "72"; a score of 130 fills the bar in
    // green and still reads "130", because only the bar's value is clamped.
    for (const auto& [name, score] : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* label = plainLabel(name, calloutFont(), block);
        label->setFixedWidth(100);
        line->addWidget(label);
        auto* bar = new QProgressBar(block);
        bar->setRange(0, 100);
        bar->setValue(Evaluation::barValue(score));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        const Evaluation::Band band = Evaluation::band(score);
        // Makes the band readable from the widget, where the colour is otherwise buried in the
        // style sheet.
        bar->setProperty("band", QString::fromLatin1(bandName(band)));
        // HexArgb keeps the alpha of the track's fill; the chunk's name() leaves alpha out, so the
        // filled part is opaque.
        bar->setStyleSheet(
            QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                           "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                .arg(theme::AppColors::subtleFill().name(QColor::HexArgb), bandColor(band).name()));
        line->addWidget(bar, 1);
        auto* number = plainLabel(QString::number(score), calloutFont(QFont::DemiBold, true), block);
        // One width for the three numbers makes the bars end at the same place whether a score has
        // one digit or three.
        number->setFixedWidth(36);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(number);
        column->addLayout(line);
        // Both lists grow together in row order, so index 1 means specificity in scoreBar() and in
        // scoreNumber().
        m_bars.append(bar);
        m_numbers.append(number);
    }
    return block;
}

// Makes one line per entry in the order received, equal entries included. showState() calls it
// only for a non-empty list, so the heading does not stand alone.
QWidget* EvaluatePromptSheet::failureModesBlock(const QStringList& modes) {
    auto* block = new QWidget(m_content->parentWidget());
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(plainLabel(tr("Failure modes"), theme::TextStyles::font(TextStyle::headline), block));
    for (const QString& mode : modes) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        // Aligned to the top, so the symbol stays beside the first line when the text wraps.
        line->addWidget(symbolLabel(QStringLiteral("exclamationmark.bubble"),
                                    theme::MacDesignTokens::orangeText().resolve(this), 14, block),
                        0, Qt::AlignTop);
        QWidget* text = AIResultViews::wholeText(mode, calloutFont(), 6, block);
        line->addWidget(text, 1);
        column->addLayout(line);
        m_failureModes.append(text);
    }
    return block;
}

QWidget* EvaluatePromptSheet::rewriteBlock(const QString& rewrite) {
    auto* block = new QWidget(m_content->parentWidget());
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        plainLabel(tr("Recommended rewrite"), theme::TextStyles::font(TextStyle::headline), block));
    auto* text = new theme::LongTextEdit(block);
    text->setReadOnly(true);
    text->setText(rewrite);
    text->setFont(calloutFont(QFont::Normal, true));
    // A longer rewrite scrolls inside the box instead of pushing the button far down.
    text->setMaximumHeight(220);
    text->setFrameShape(QFrame::NoFrame);
    QColor fill = theme::AppColors::subtleFill();
    // Scales the alpha the fill already has instead of replacing it: 0.10 would become 0.04.
    fill.setAlphaF(fill.alphaF() * 0.4);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: 8px; padding: 8px; }")
                            .arg(fill.name(QColor::HexArgb)));
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_useRewrite = new QPushButton(tr("Use rewrite"), block);
    m_useRewrite->setDefault(true);
    // The lambda holds its own copy of the rewrite, as the parameter is only a reference into
    // m_evaluation.
    connect(m_useRewrite, &QPushButton::clicked, this, [this, rewrite] {
        // An empty function is allowed, and the button then just closes the sheet. The text is
        // handed over before accept(), since closing a sheet made by open() also leads to its
        // deletion.
        if (m_onApplyRewrite)
            m_onApplyRewrite(rewrite);
        accept();
    });
    buttons->addWidget(m_useRewrite);
    column->addLayout(buttons);
    return block;
}

} // namespace cadrel::app
