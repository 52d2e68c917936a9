/*
 * Fetches the templates through the API client and offers them as searchable cards in a dialog,
 * calling back with the one the user picks. A stack shows one page at a time, the busy bar, the
 * card grid or an error page with a retry, and showFace() picks it from m_loading and m_error.
 * load() sets those two around the request, while fillGrid() rebuilds the cards from m_templates
 * after a load, a search edit or a resize. choose() closes the dialog and then passes the pick on.
 */
#include "app/library-tools/TemplateGallerySheet.h"

#include "app/library-tools/TemplateGallery.h"
#include "core/api/APIClient.h"
#include "theme/AppColors.h"
#include "theme/DialogReturnKey.h"
#include "theme/EmptyStateView.h"
#include "theme/Hairline.h"
#include "theme/PlainToolTip.h"
#include "theme/SystemColors.h"
#include "theme/TagPill.h"
#include "theme/ThemeBinding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace cadrel::app {

namespace {

constexpr int kMinimumCardWidth = 220;
constexpr int kSpacing = 12;
constexpr int kPadding = 16;

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The load outlives nothing but the request; the sheet takes the outcome only while it exists.
QCoro::Task<> loadInto(
    QPointer<TemplateGallerySheet> sheet, core::APIClient& api,
    std::function<void(TemplateGallerySheet&, std::optional<QList<core::Template>>, std::optional<QString>)>
        done) {
    std::optional<QList<core::Template>> templates;
    std::optional<QString> error;
    try {
        // The dialog can be closed and deleted while this waits, so afterwards it is reached only
        // through the guarded pointer. That pointer and the callback are copies kept by the
        // coroutine; the client is a reference and has to live until the request ends.
        templates = co_await api.getTemplates();
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (sheet)
        done(*sheet, std::move(templates), std::move(error));
}

} // namespace

TemplateGallerySheet::TemplateGallerySheet(core::APIClient& api, Chosen onChosen, QWidget* parent)
    : QDialog(parent), m_api(api), m_onChosen(std::move(onChosen)) {
    theme::DialogReturnKey::guard(this);
    setObjectName(QStringLiteral("TemplateGallerySheet"));
    setWindowTitle(QStringLiteral("Templates"));
    setFixedSize(720, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    // Set, not inherited from the sheet's column, whose pieces touch.
    header->setSpacing(kSpacing);
    QLabel* title = plainLabel(QStringLiteral("Templates"), this);
    QFont font = title->font();
    font.setPointSizeF(17);
    font.setBold(true);
    title->setFont(font);
    m_search = new theme::LongLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search templates"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(240);
    // fillGrid() uses m_faces and m_scroll, which are created further down, so no text may be set
    // on the field before they exist.
    connect(m_search, &QLineEdit::textChanged, this, &TemplateGallerySheet::fillGrid);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(m_search);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(new theme::Hairline(this));

    m_faces = new QStackedWidget(this);
    auto* loading = new QWidget(m_faces);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new QProgressBar(loading);
    spinner->setObjectName(QStringLiteral("loading"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_scroll = new QScrollArea(m_faces);
    m_scroll->setObjectName(QStringLiteral("grid"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The loading page goes in first because showFace() selects it as index 0.
    m_faces->addWidget(loading);
    m_faces->addWidget(m_scroll);
    column->addWidget(m_faces, 1);
    fillGrid();
    showFace();
    // Comes last, since the outcome touches the search field, the stack and the grid, which all
    // have to exist by then.
    load();
}

void TemplateGallerySheet::load() {
    m_loading = true;
    showFace();
    loadInto(this, m_api,
             [](TemplateGallerySheet& sheet, std::optional<QList<core::Template>> templates,
                std::optional<QString> error) {
                 sheet.m_loading = false;
                 // Assigned on success too, which clears the error of an earlier attempt. After a
                 // failure m_templates keeps its former content.
                 sheet.m_error = std::move(error);
                 if (templates)
                     sheet.m_templates = std::move(*templates);
                 sheet.fillGrid();
                 sheet.showFace();
             });
}

void TemplateGallerySheet::showFace() {
    if (m_loading) {
        m_faces->setCurrentIndex(0);
        return;
    }
    if (m_error) {
        // The error text is given at construction, so each failure gets a new page. The old one is
        // deleted later rather than at once, since its own Retry callback may still be running.
        if (m_errorFace) {
            m_faces->removeWidget(m_errorFace);
            m_errorFace->deleteLater();
        }
        QPointer<TemplateGallerySheet> self = this;
        m_errorFace = new theme::EmptyStateView(
            QStringLiteral("exclamationmark.triangle"), QStringLiteral("Couldn't load templates"), *m_error,
            QStringLiteral("Retry"),
            [self] {
                if (self)
                    self->load();
            },
            m_faces);
        m_errorFace->setObjectName(QStringLiteral("errorFace"));
        m_faces->addWidget(m_errorFace);
        m_faces->setCurrentWidget(m_errorFace);
        return;
    }
    m_faces->setCurrentWidget(m_scroll);
}

QList<core::Template> TemplateGallerySheet::filteredTemplates() const {
    return TemplateGallery::filter(m_templates, m_search->text());
}

void TemplateGallerySheet::choose(const core::Template& chosen) {
    // Closing first means the callback runs with the dialog already dismissed. m_onChosen is read
    // after accept(), so the sheet has to survive that call, and any deletion on close has to be
    // deferred.
    accept();
    if (m_onChosen)
        m_onChosen(chosen);
}

void TemplateGallerySheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Null until the constructor has built the pages; m_faces is set earlier, so this one check
    // covers both.
    if (m_scroll)
        fillGrid();
}

void TemplateGallerySheet::fillGrid() {
    // The stack's width, not the viewport's: a hidden page (while loading) is not laid out yet.
    const int scrollBar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int available = std::max(1, m_faces->width() - scrollBar - 2 * kPadding);
    // A row of n cards needs n times 220 plus n - 1 gaps of 12, hence the gap added before
    // dividing by 232. A stack 720 wide with a 16-pixel scroll bar leaves 672, and 684 / 232 gives
    // 2 columns.
    m_columns = std::max(1, (available + kSpacing) / (kMinimumCardWidth + kSpacing));
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    grid->setSpacing(kSpacing);
    const QList<core::Template> shown = filteredTemplates();
    for (qsizetype i = 0; i < shown.size(); ++i)
        grid->addWidget(card(shown.at(i)), int(i / m_columns), int(i % m_columns));
    // Equal stretch keeps the columns the same width even when a short result leaves some of them
    // empty.
    for (int c = 0; c < m_columns; ++c)
        grid->setColumnStretch(c, 1);
    // The row after the last card takes the spare height, so the cards stay at the top. For 7
    // cards in 3 columns that is row 3, after rows 0 to 2; without matches it is row 0.
    grid->setRowStretch(int((shown.size() + m_columns - 1) / m_columns), 1);
    // setWidget() deletes the former content with its cards, so no pointer to a card may be kept
    // across a refill.
    m_scroll->setWidget(content);
}

QWidget* TemplateGallerySheet::card(const core::Template& item) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("templateCard"));
    card->setFixedHeight(132);
    QColor fill = theme::AppColors::subtleFill(palette());
    fill.setAlphaF(fill.alphaF() * 0.4);
    card->setStyleSheet(QStringLiteral("#templateCard{background:rgba(%1,%2,%3,%4);border-radius:8px;}")
                            .arg(fill.red())
                            .arg(fill.green())
                            .arg(fill.blue())
                            .arg(fill.alphaF()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    QLabel* title = plainLabel(QString(), card);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    // Measured after the font is set, as the weight changes the text's width. The limit is 160
    // pixels whatever the column width; the tool tip carries the full title.
    title->setText(title->fontMetrics().elidedText(item.title, Qt::ElideRight, kMinimumCardWidth - 60));
    title->setToolTip(theme::plainToolTip(item.title));
    top->addWidget(title);
    top->addStretch();
    if (item.isSystem.value_or(false)) {
        QLabel* system = plainLabel(QStringLiteral("System"), card);
        system->setObjectName(QStringLiteral("system"));
        theme::ThemeBinding::bindColor(card, system, QPalette::WindowText,
                                       &theme::SystemColors::secondaryLabel);
        top->addWidget(system);
    }
    column->addLayout(top);
    if (const QString description = item.description.value_or(QString()); !description.isEmpty()) {
        QLabel* text = plainLabel(description, card);
        text->setObjectName(QStringLiteral("description"));
        text->setWordWrap(true);
        theme::ThemeBinding::bindColor(card, text, QPalette::WindowText,
                                       &theme::SystemColors::secondaryLabel);
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(text);
    }
    column->addStretch();
    auto* bottom = new QHBoxLayout;
    const QStringList tags = item.tags.value_or(QStringList()).mid(0, 3);
    for (const QString& tag : tags)
        bottom->addWidget(new theme::TagPill(tag, card));
    bottom->addStretch();
    auto* use = new QPushButton(QStringLiteral("Use"), card);
    use->setObjectName(QStringLiteral("use"));
    // The template is captured by value, because the filtered list the card was made from is gone
    // once fillGrid() returns.
    connect(use, &QPushButton::clicked, this, [this, item] { choose(item); });
    bottom->addWidget(use);
    column->addLayout(bottom);
    return card;
}

} // namespace cadrel::app
