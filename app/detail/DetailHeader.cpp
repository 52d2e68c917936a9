#include "app/detail/DetailHeader.h"

#include "app/detail/DetailStyle.h"
#include "app/detail/DetailTexts.h"
#include "core/store/CachedPrompt.h"
#include "theme/AppColors.h"
#include "theme/CadrelCoreOutputTypeMacBridge.h"
#include "theme/FlowLayout.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongLineEdit.h"
#include "theme/LongTextEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/WholeLineText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {

namespace M = theme::MacDesignTokens;

namespace {

// How many lines of a long description the header shows at a time.
constexpr int kLongDescriptionLines = 6;

QLabel* savedBadge(QWidget* parent) {
    QLabel* badge = DetailStyle::plainLabel(DetailTexts::savedBadge, parent);
    badge->setObjectName(QStringLiteral("savedBadge"));
    badge->setFont(DetailStyle::font(9, QFont::Medium));
    badge->hide();
    return badge;
}

QString editTitleTip() {
    return QStringLiteral("Double-click to edit title");
}

// The longest stretch of a cut title that the ellipsis line is measured on: far more than a line
// holds, and little enough that measuring it costs nothing whatever the title's length.
constexpr qsizetype kLongestTitleTail = 1024;

// How much of a cut title its tooltip names: any title a person writes whole. A tooltip much
// taller than that would cover the pointer, and so close as soon as it opened.
constexpr qsizetype kLongestTitleTip = 500;

// The field's focus comes a moment after it appears, once the layout has placed it.
void focusSoon(QWidget* field) {
    QTimer::singleShot(50, field, [field] {
        if (field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace

DetailHeader::DetailHeader(QWidget* parent)
    : QWidget(parent), m_star(new QLabel(this)), m_type(DetailStyle::plainLabel(QString(), this)),
      m_model(DetailStyle::plainLabel(QString(), this)),
      m_sensitive(DetailStyle::plainLabel(QStringLiteral("Sensitive"), this)),
      m_title(DetailStyle::plainLabel(QString(), this)), m_titleField(new theme::LongLineEdit(this)),
      m_titleUnderline(new QWidget(this)), m_titleSaved(savedBadge(this)),
      m_description(DetailStyle::plainLabel(QString(), this)), m_descText(new theme::LongTextEdit(this)),
      m_descField(new theme::LongTextEdit(this)), m_descSaved(savedBadge(this)) {
    setObjectName(QStringLiteral("detailHeader"));
    m_star->setTextFormat(Qt::PlainText);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The badges wrap rather than widen a narrow column.
    auto* badgeRow = new QWidget(this);
    auto* badges = new theme::FlowLayout(badgeRow, 6);
    badges->setContentsMargins(0, 0, 0, 0);
    for (QLabel* badge : {m_star, m_type, m_model, m_sensitive})
        badges->addWidget(badge);
    column->addWidget(badgeRow);

    // Title: the text or its field, the saved badge, then the edit buttons under it.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title->setObjectName(QStringLiteral("detailTitle"));
    m_title->setFont(DetailStyle::font(24, QFont::Bold));
    m_title->setWordWrap(true);
    // Two whole lines: the third begins right below them, so no sliver of it shows.
    m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * 2);
    // At this size even the pieces shownInLabel breaks a run without blanks into are wider than a
    // narrow column: a title never widens the column (and the window); what does not fit is cut.
    m_title->setMinimumWidth(1);
    // Beyond two lines the start stays in view, not the middle.
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_title->setToolTip(editTitleTip());
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_title->installEventFilter(this);
    m_titleField->setObjectName(QStringLiteral("titleField"));
    m_titleField->setFont(DetailStyle::font(24, QFont::Bold));
    m_titleField->setPlaceholderText(QStringLiteral("Untitled"));
    m_titleField->setFrame(false);
    m_titleField->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;}"));
    m_titleField->installEventFilter(this);
    m_titleField->hide();
    auto* titleStack = new QVBoxLayout;
    titleStack->setSpacing(0);
    titleStack->addWidget(m_title);
    titleStack->addWidget(m_titleField);
    m_titleUnderline->setFixedHeight(2);
    m_titleUnderline->hide();
    titleStack->addWidget(m_titleUnderline);
    titleRow->addLayout(titleStack, 1);
    titleRow->addWidget(m_titleSaved, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);
    m_titleButtons = buttonsRow(m_titleSave, m_titleCancel);
    column->addWidget(m_titleButtons);
    connect(m_titleField, &QLineEdit::returnPressed, this, &DetailHeader::titleCommitRequested);
    connect(m_titleSave, &QPushButton::clicked, this, &DetailHeader::titleCommitRequested);
    connect(m_titleCancel, &QPushButton::clicked, this, &DetailHeader::titleCancelRequested);

    // Description.
    auto* descRow = new QHBoxLayout;
    descRow->setSpacing(6);
    m_description->setObjectName(QStringLiteral("detailDescription"));
    m_description->setWordWrap(true);
    // As the title: a run without blanks is shown in pieces that can be wider than a narrow column,
    // and a description never widens the column (and the window); what does not fit is cut.
    m_description->setMinimumWidth(1);
    m_description->installEventFilter(this);
    // A label lays its whole text out at once, on the window's thread: a description too long for
    // that is shown in a text box, which lays out only the lines in view, a few lines tall and
    // scrolling through the rest.
    m_descText->setObjectName(QStringLiteral("detailDescriptionText"));
    m_descText->showAsScrollingBox(DetailStyle::font(13), kLongDescriptionLines);
    m_descText->setToolTip(QStringLiteral("Double-click to edit description"));
    m_descText->viewport()->installEventFilter(this);
    m_descText->hide();
    m_descField->setObjectName(QStringLiteral("descriptionField"));
    m_descField->setPlaceholderText(QStringLiteral("Add a description\u2026"));
    m_descField->setFont(DetailStyle::font(13));
    m_descField->setFrameShape(QFrame::NoFrame);
    m_descField->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;}"));
    m_descField->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_descField->installEventFilter(this);
    m_descField->hide();
    connect(m_descField, &theme::LongTextEdit::textChanged, this, &DetailHeader::fitDescriptionField);
    descRow->addWidget(m_description, 1);
    descRow->addWidget(m_descText, 1);
    descRow->addWidget(m_descField, 1);
    descRow->addWidget(m_descSaved, 0, Qt::AlignTop);
    column->addLayout(descRow);
    m_descButtons = buttonsRow(m_descSave, m_descCancel);
    column->addWidget(m_descButtons);
    connect(m_descSave, &QPushButton::clicked, this, &DetailHeader::descriptionCommitRequested);
    connect(m_descCancel, &QPushButton::clicked, this, &DetailHeader::descriptionCancelRequested);
    restyle();
}

QWidget* DetailHeader::buttonsRow(QPushButton*& save, QPushButton*& cancel) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    save = new QPushButton(QStringLiteral("Save"), row);
    save->setToolTip(QStringLiteral("Save (Ctrl+Return)"));
    cancel = new QPushButton(QStringLiteral("Cancel"), row);
    cancel->setToolTip(QStringLiteral("Cancel (Esc)"));
    for (QPushButton* button : {save, cancel}) {
        button->setFont(DetailStyle::font(11));
        button->setAutoDefault(false);
    }
    layout->addWidget(save);
    layout->addWidget(cancel);
    layout->addStretch(1);
    row->hide();
    return row;
}

void DetailHeader::setPrompt(const core::CachedPrompt& prompt) {
    m_star->setVisible(prompt.favorite());
    const core::OutputType type = prompt.outputType();
    m_outputType = int(type);
    m_type->setText(DetailTexts::outputTypeMark(type) + QStringLiteral("  ") +
                    core::OutputTypes::label(type));
    const std::optional<QString> model = DetailTexts::modelBadge(prompt.model());
    m_model->setVisible(model.has_value());
    m_model->setText(model.value_or(QString()));
    m_sensitive->setVisible(prompt.nsfw());
    m_titleText = DetailTexts::displayTitle(prompt.title());
    m_title->setText(theme::LongLineBreaks::shownInLabel(
        theme::LongLineBreaks::shownStart(m_titleText, kLongestTitleTip)));
    fitTitle();
    const QString description = prompt.promptDescription().value_or(QString());
    m_descriptionEmpty = description.isEmpty();
    const bool isLong = description.size() > theme::LongLineBreaks::kLongestPiece;
    m_description->setText(m_descriptionEmpty ? QStringLiteral("Add a description\u2026")
                           : isLong           ? QString()
                                              : theme::LongLineBreaks::shownInLabel(description));
    // Set again only when it changed: a save of another field sets the prompt again.
    if (isLong != showsLongDescription() || (isLong && description != m_shownDescription))
        m_descText->setText(isLong ? description : QString());
    m_shownDescription = description;
    if (!isEditingDescription()) {
        m_description->setVisible(!showsLongDescription());
        m_descText->setVisible(showsLongDescription());
    }
    m_description->setToolTip(m_descriptionEmpty ? QStringLiteral("Double-click to add a description")
                                                 : QStringLiteral("Double-click to edit description"));
    restyle();
}

// The label wraps the title and shows its first two lines; when there is more, the two lines are
// drawn here instead, the second ending in "…", and the tooltip gives the title whole.
void DetailHeader::fitTitle() {
    QStringList lines;
    const QString shown = m_title->text();
    const int width = m_title->contentsRect().width();
    if (width > 0 && !shown.isEmpty()) {
        // As the label breaks it: at blanks (and the breaks shownInLabel put in long runs), a line
        // end starting a new line.
        QString text = shown;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, m_title->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(width);
        QTextLine second = layout.createLine();
        if (second.isValid()) {
            second.setLineWidth(width);
            const qsizetype rest = second.textStart();
            if (!QStringView(text).mid(rest + second.textLength()).trimmed().isEmpty()) {
                QString tail = text.mid(rest, kLongestTitleTail);
                tail.replace(QChar::LineSeparator, QLatin1Char(' '));
                // Shorter than the tail itself even when the tail would fit: more follows it.
                const QFontMetrics metrics(m_title->font());
                QString last = metrics.elidedText(tail + QChar(0x2026), Qt::ElideRight, width);
                lines << text.mid(first.textStart(), first.textLength()).replace(QChar::LineSeparator, u' ')
                      << last;
            }
        }
        layout.endLayout();
    }
    const bool cutChanged = lines.isEmpty() != m_titleLines.isEmpty();
    if (lines != m_titleLines) {
        m_titleLines = lines;
        m_title->update();
    }
    if (cutChanged || !m_titleLines.isEmpty()) {
        // Plain text, wrapped: a title is the user's words, never markup, and may be long.
        m_title->setToolTip(m_titleLines.isEmpty()
                                ? editTitleTip()
                                : Qt::convertFromPlainText(
                                      theme::LongLineBreaks::shownInLabel(
                                          theme::LongLineBreaks::shownStart(m_titleText, kLongestTitleTip)) +
                                          QStringLiteral("\n\n") + editTitleTip(),
                                      Qt::WhiteSpaceNormal));
    }
}

void DetailHeader::paintTitleLines() {
    QPainter painter(m_title);
    painter.setFont(m_title->font());
    painter.setPen(m_title->palette().color(m_title->foregroundRole()));
    const QFontMetrics metrics(m_title->font());
    const QRect area = m_title->contentsRect();
    int baseline = area.top() + metrics.ascent();
    for (const QString& line : std::as_const(m_titleLines)) {
        painter.drawText(QPoint(area.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
}

void DetailHeader::restyle() {
    m_star->setPixmap(DetailStyle::symbol(QStringLiteral("star.fill"), M::yellow(), 14).pixmap(14, 14));
    const auto type = core::OutputType(m_outputType);
    m_type->setFont(DetailStyle::font(11, QFont::DemiBold));
    DetailStyle::setSheet(
        m_type, DetailStyle::chip(theme::CadrelCoreOutputTypeMacBridge::tintColor(type).resolve(this),
                                  theme::CadrelCoreOutputTypeMacBridge::backgroundColor(type).resolve(this),
                                  9, QStringLiteral("2px 8px")));
    m_model->setFont(DetailStyle::font(11));
    DetailStyle::setSheet(m_model, DetailStyle::chip(DetailStyle::secondary(this), QColor(128, 128, 128, 26),
                                                     9, QStringLiteral("2px 8px")));
    m_sensitive->setFont(DetailStyle::font(11, QFont::Bold));
    DetailStyle::setSheet(m_sensitive, DetailStyle::chip(theme::AppColors::roseText().resolve(this),
                                                         theme::AppColors::roseBackground().resolve(this), 9,
                                                         QStringLiteral("2px 8px")));
    // Small green words on the green tint: the deeper green in light, where the green reads at 1.6:1.
    const QString saved =
        DetailStyle::chip(M::greenText().resolve(this), M::greenTint(), 4, QStringLiteral("1px 5px"),
                          QColor(M::green().red(), M::green().green(), M::green().blue(), 102));
    DetailStyle::setSheet(m_titleSaved, saved);
    DetailStyle::setSheet(m_descSaved, saved);
    DetailStyle::setSheet(m_titleUnderline,
                          QStringLiteral("background:%1;").arg(DetailStyle::css(M::blue())));
    QFont descFont = DetailStyle::font(13);
    descFont.setItalic(m_descriptionEmpty);
    m_description->setFont(descFont);
    DetailStyle::setSheet(m_descText, QStringLiteral("QPlainTextEdit{background:transparent;color:%1;}")
                                          .arg(DetailStyle::css(DetailStyle::secondary(this))));
    DetailStyle::setSheet(m_description,
                          QStringLiteral("color:%1;")
                              .arg(DetailStyle::css(m_descriptionEmpty ? DetailStyle::tertiary(this)
                                                                       : DetailStyle::secondary(this))));
}

void DetailHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void DetailHeader::beginTitleEdit(const QString& title) {
    theme::WholeLineText::set(m_titleField, title);
    m_title->hide();
    m_titleField->show();
    m_titleUnderline->show();
    m_titleButtons->show();
    focusSoon(m_titleField);
}

void DetailHeader::beginDescriptionEdit(const QString& description) {
    m_descField->setText(description);
    m_description->hide();
    m_descText->hide();
    m_descField->show();
    m_descButtons->show();
    fitDescriptionField();
    focusSoon(m_descField);
}

void DetailHeader::closeTitleEdit() {
    m_titleField->hide();
    m_titleUnderline->hide();
    m_titleButtons->hide();
    m_title->show();
}

void DetailHeader::closeDescriptionEdit() {
    m_descField->hide();
    m_descButtons->hide();
    m_description->setVisible(!showsLongDescription());
    m_descText->setVisible(showsLongDescription());
}

bool DetailHeader::showsLongDescription() const {
    return m_shownDescription.size() > theme::LongLineBreaks::kLongestPiece;
}

bool DetailHeader::isEditingTitle() const {
    return !m_titleField->isHidden();
}

bool DetailHeader::isEditingDescription() const {
    return !m_descField->isHidden();
}

QString DetailHeader::titleDraft() const {
    return m_titleField->text();
}

QString DetailHeader::descriptionDraft() const {
    return m_descField->text();
}

void DetailHeader::setTitleDraft(const QString& text) {
    theme::WholeLineText::set(m_titleField, text);
}

void DetailHeader::setDescriptionDraft(const QString& text) {
    m_descField->setText(text);
}

void DetailHeader::showTitleSaved(bool shown) {
    m_titleSaved->setVisible(shown);
}

void DetailHeader::showDescriptionSaved(bool shown) {
    m_descSaved->setVisible(shown);
}

QList<QLabel*> DetailHeader::badges() const {
    return {m_star, m_type, m_model, m_sensitive};
}

// The field grows from one line to four with its text.
void DetailHeader::fitDescriptionField() {
    const int lineHeight = QFontMetrics(m_descField->font()).lineSpacing();
    int lines = 0;
    for (QTextBlock block = m_descField->document()->begin(); block.isValid() && lines < 4;
         block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    m_descField->setFixedHeight(qBound(1, lines, 4) * lineHeight + 12);
}

bool DetailHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_title) {
        if (event->type() == QEvent::Resize) {
            fitTitle();
        } else if (event->type() == QEvent::Paint && !m_titleLines.isEmpty()) {
            paintTitleLines();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_title) {
            emit titleEditRequested();
            return true;
        }
        if (watched == m_description || watched == m_descText->viewport()) {
            emit descriptionEditRequested();
            return true;
        }
    }
    // Return in the description field submits it; Shift+Return starts a new line.
    if (watched == m_descField && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            emit descriptionCommitRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cadrel::app
