#include "app/quickpanel/QuickPanelView.h"

#include "app/quickpanel/QuickPanelLibrary.h"
#include "app/quickpanel/QuickPanelModel.h"
#include "app/quickpanel/QuickPanelResultList.h"
#include "app/quickpanel/QuickPanelVariableFillView.h"
#include "app/quickpanel/VariableFillModel.h"
#include "theme/AppColors.h"
#include "theme/LongTextEdit.h"
#include "theme/PlainToolTip.h"
#include "theme/SymbolImage.h"

#include <algorithm>

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

// How long the library must stay unchanged before a hidden panel brings its results up to date.
constexpr int hiddenRefreshDelayMs = 500;
// The search card around its results: the search row, the footer and the two dividers.
constexpr int searchRowHeight = 56;
constexpr int footerHeight = 36;
constexpr int searchChromeHeight = searchRowHeight + footerHeight + 2;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet("background: rgba(255,255,255,0.08);");
    return line;
}

QLabel* keyCap(const QString& text, QWidget* parent) {
    auto* cap = new QLabel(text, parent);
    cap->setTextFormat(Qt::PlainText);
    cap->setObjectName("keyCap");
    cap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return cap;
}

QLabel* chip(QWidget* parent, const QColor& tint) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,0.25); color: white; border-radius: 9px;"
                                        " padding: 3px 8px; font-size: 8.5pt;")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue()));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->hide();
    return label;
}

// A chip names what the query filters by; a long one ends in "…" (its tooltip has it whole), so the
// search field keeps room for what is typed.
void setChipText(QLabel* chip, const QString& text) {
    constexpr int widest = 160;
    chip->ensurePolished();
    const QString shown = chip->fontMetrics().elidedText(text, Qt::ElideRight, widest);
    chip->setText(shown);
    chip->setToolTip(shown == text ? QString() : theme::plainToolTip(text));
}

// The brand mark: the app's icon, rounded.
QLabel* logo(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(28, 28);
    QPixmap pixmap(56, 56);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 56, 56), 12, 12);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, QGuiApplication::windowIcon().pixmap(56, 56));
    painter.end();
    pixmap.setDevicePixelRatio(2);
    label->setPixmap(pixmap);
    return label;
}

} // namespace

QColor QuickPanelView::placeholderColor() {
    return QColor(255, 255, 255, 140);
}

QuickPanelView::QuickPanelView(QuickPanelModel& model, QuickPanelLibrary& library, PromptCopier& copier,
                               UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_model(model), m_library(library), m_copier(copier), m_defaults(defaults) {
    setObjectName("QuickPanelView");
    // The card is dark whatever the desktop's appearance.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(28, 28, 30));
    dark.setColor(QPalette::WindowText, QColor(255, 255, 255, 235));
    dark.setColor(QPalette::Text, QColor(255, 255, 255, 235));
    dark.setColor(QPalette::Base, QColor(28, 28, 30));
    dark.setColor(QPalette::PlaceholderText, placeholderColor());
    dark.setColor(QPalette::Button, QColor(58, 58, 60));
    dark.setColor(QPalette::ButtonText, QColor(255, 255, 255, 235));
    setPalette(dark);
    setStyleSheet("QLabel#keyCap { font-family: monospace; font-size: 8.5pt; color: rgba(255,255,255,0.6);"
                  " background: rgba(255,255,255,0.12); border-radius: 4px; padding: 1px 5px; }"
                  "QLabel#secondaryText { color: rgba(255,255,255,0.6); }"
                  "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                  "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                  "QScrollBar::handle:vertical { background: rgba(255,255,255,0.25); border-radius: 2px;"
                  " min-height: 24px; }"
                  "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                  "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    auto* searchPage = new QWidget(m_pages);
    auto* column = new QVBoxLayout(searchPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QWidget(searchPage);
    searchRow->setFixedHeight(searchRowHeight);
    auto* row = new QHBoxLayout(searchRow);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(12);
    row->addWidget(logo(searchRow));
    m_search = new theme::LongLineEdit(searchRow);
    m_search->setObjectName("quickPanelSearch");
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search prompts, run actions, fill variables\u2026"));
    m_search->setStyleSheet("background: transparent; font-size: 14pt; color: rgba(255,255,255,0.92);");
    // Its style sheet would derive the placeholder from the text colour: it takes the card's.
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::PlaceholderText, placeholderColor());
    m_search->setPalette(searchPalette);
    m_search->installEventFilter(this);
    // A long search is edited in the field's own view, which would take Tab itself: the panel
    // hears the view's keys first, as it hears the field's.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        if (QWidget* view = m_search->longView())
            view->installEventFilter(this);
    });
    row->addWidget(m_search, 1);
    m_tagChip = chip(searchRow, theme::AppColors::accent().dark());
    m_collectionChip = chip(searchRow, theme::AppColors::violet().dark());
    row->addWidget(m_tagChip, 0, Qt::AlignVCenter);
    row->addWidget(m_collectionChip, 0, Qt::AlignVCenter);
    row->addWidget(keyCap("esc", searchRow), 0, Qt::AlignVCenter);
    column->addWidget(searchRow);
    column->addWidget(divider(searchPage));

    m_resultPages = new QStackedWidget(searchPage);
    m_scroll = new QScrollArea(m_resultPages);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results = new QuickPanelResultList(m_model, m_library, m_scroll);
    m_scroll->setWidget(m_results);
    QScrollBar* listBar = m_scroll->verticalScrollBar();
    // Scrolled by the user (the wheel, the bar): the list stays where it was put.
    connect(listBar, &QScrollBar::actionTriggered, this,
            [this, listBar] { m_listTop = listBar->sliderPosition(); });
    connect(listBar, &QScrollBar::rangeChanged, this, &QuickPanelView::placeList);
    m_resultPages->addWidget(m_scroll);
    auto* messagePage = new QWidget(m_resultPages);
    auto* messageColumn = new QVBoxLayout(messagePage);
    messageColumn->addStretch();
    m_messageSymbol = new QLabel(messagePage);
    m_messageSymbol->setAlignment(Qt::AlignCenter);
    m_message = new QLabel(messagePage);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName("secondaryText");
    m_message->setAlignment(Qt::AlignCenter);
    messageColumn->addWidget(m_messageSymbol);
    messageColumn->addWidget(m_message);
    messageColumn->addStretch();
    m_resultPages->addWidget(messagePage);
    column->addWidget(m_resultPages, 1);
    column->addWidget(divider(searchPage));

    auto* footer = new QWidget(searchPage);
    footer->setFixedHeight(footerHeight);
    footer->setStyleSheet("QLabel { font-size: 8pt; }");
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(14, 0, 14, 0);
    footerRow->setSpacing(14);
    const QList<std::pair<QString, QString>> hints{{"\u2191\u2193", "Navigate"},
                                                   {"\u21B5", "Copy"},
                                                   {"Ctrl+\u21B5", "Open"},
                                                   {"\u21E5", "Fill variables"},
                                                   {"#", "Filter by tag"}};
    for (const auto& [cap, label] : hints) {
        auto* hint = new QHBoxLayout;
        hint->setSpacing(4);
        hint->addWidget(keyCap(cap, footer), 0, Qt::AlignVCenter);
        auto* text = new QLabel(label, footer);
        text->setObjectName("secondaryText");
        hint->addWidget(text);
        footerRow->addLayout(hint);
    }
    footerRow->addStretch();
    auto* dot = new QLabel(QStringLiteral("\u25CF"), footer);
    dot->setStyleSheet("color: #30d158; font-size: 6pt;");
    footerRow->addWidget(dot);
    m_status = new QLabel(footer);
    m_status->setObjectName("secondaryText");
    footerRow->addWidget(m_status);
    column->addWidget(footer);
    m_pages->addWidget(searchPage);

    m_hiddenRefresh = new QTimer(this);
    m_hiddenRefresh->setSingleShot(true);
    m_hiddenRefresh->setInterval(hiddenRefreshDelayMs);
    connect(m_hiddenRefresh, &QTimer::timeout, this, &QuickPanelView::prepareWhileHidden);
    connect(m_search, &QLineEdit::textEdited, &m_model, &QuickPanelModel::setQuery);
    connect(&m_model, &QuickPanelModel::changed, this, &QuickPanelView::refresh);
    connect(&m_model, &QuickPanelModel::modeChanged, this, &QuickPanelView::followMode);
    connect(&m_model, &QuickPanelModel::searchFocusRequested, this, [this] {
        if (!m_model.fillPromptID())
            m_search->setFocus(Qt::OtherFocusReason);
    });
    refresh();
}

QString QuickPanelView::messageText() const {
    return m_resultPages->currentIndex() == 1 ? m_message->text() : QString();
}

QString QuickPanelView::chipsText() const {
    QStringList chips;
    if (m_tagChip->isVisibleTo(this))
        chips << m_tagChip->text();
    if (m_collectionChip->isVisibleTo(this))
        chips << m_collectionChip->text();
    return chips.join(' ');
}

QString QuickPanelView::footerStatusText() const {
    return m_status->text();
}

// While hidden nothing is re-read at each change (a pull changes the library many times a
// second); once the changes pause, the results are brought up to date so the next show only draws.
void QuickPanelView::refresh() {
    if (!isVisible()) {
        m_stale = true;
        m_hiddenRefresh->start();
        return;
    }
    redraw();
}

void QuickPanelView::prepareWhileHidden() {
    if (m_stale && !isVisible())
        redraw();
}

void QuickPanelView::redraw() {
    m_hiddenRefresh->stop();
    m_stale = false;
    if (m_search->text() != m_model.query())
        m_search->setText(m_model.query());
    const auto parsed = QuickPanelSearch::parseQuery(m_model.query());
    setChipText(m_tagChip, QStringLiteral("#") + parsed.tags.join(QStringLiteral(" #")));
    m_tagChip->setVisible(!parsed.tags.isEmpty());
    setChipText(m_collectionChip, QStringLiteral("@") + parsed.collection.value_or(QString()));
    m_collectionChip->setVisible(parsed.collection.has_value());

    struct Shown {
        QString symbol;
        QString text;
    };
    Shown shown;
    switch (m_model.message()) {
    case QuickPanelModel::Message::signIn:
        shown = {"person.crop.circle.badge.questionmark", "Sign in to Cadrel to search your library."};
        break;
    case QuickPanelModel::Message::loading:
        shown = {"arrow.triangle.2.circlepath", QStringLiteral("Loading your library\u2026")};
        break;
    case QuickPanelModel::Message::emptyLibrary:
        shown = {"tray", "Your library is empty. Press Ctrl+N to create your first prompt."};
        break;
    case QuickPanelModel::Message::noMatches:
        shown = {"magnifyingglass", "No matches."};
        break;
    case QuickPanelModel::Message::none:
        break;
    }
    if (shown.text.isEmpty()) {
        m_resultPages->setCurrentIndex(0);
        m_results->relayout();
    } else {
        m_resultPages->setCurrentIndex(1);
        m_message->setText(shown.text);
        m_messageSymbol->setPixmap(theme::SymbolImage::tinted(
            theme::SymbolImage::icon(shown.symbol), 28, QColor(255, 255, 255, 150), devicePixelRatioF()));
    }
    m_status->setText(m_model.indexedText());
    // A card sized by its count of results alone cuts off the headings and the selected prompt's
    // preview of a short list: such a list gets the height it needs, up to the tallest card.
    int height = m_model.panelHeight();
    if (shown.text.isEmpty() && !m_model.fillPromptID()) {
        height = std::clamp(searchChromeHeight + m_results->heightWithAPreview(), height,
                            std::max(height, QuickPanelModel::tallestSearchHeight));
        m_listHeight = height - searchChromeHeight;
        followSelection();
    }
    emit heightChanged(height);
    placeList();
}

// The list follows the selection when it is taller than the card, from where it was, as far as the
// selected row (with its section's heading, when it is the section's first) needs to be seen. The
// card's height is decided here, before the window and the scroll area have taken it: measured on
// the scroll area, the row would be brought into a view still as low as the last card's, and the
// list left scrolled, its first heading cut, once the card grows.
void QuickPanelView::followSelection() {
    const QRect shown = m_results->selectionWithHeading();
    if (!shown.isValid() || m_listHeight <= 0)
        return;
    constexpr int margin = 6;
    const int top = std::max(0, shown.top() - margin);
    const int bottom = shown.bottom() + 1 + margin;
    if (top < m_listTop || bottom - top > m_listHeight)
        m_listTop = top;
    else if (bottom > m_listTop + m_listHeight)
        m_listTop = bottom - m_listHeight;
}

// The scroll area takes the card's new height in its own time: the list goes where it should be
// now, and again whenever its range changes until then.
void QuickPanelView::placeList() {
    m_scroll->verticalScrollBar()->setValue(m_listTop);
}

void QuickPanelView::followMode() {
    if (m_fillView) {
        m_pages->removeWidget(m_fillView);
        m_fillView->deleteLater();
        m_fillView = nullptr;
    }
    const auto id = m_model.fillPromptID();
    const auto prompt = id ? m_library.prompt(*id) : nullptr;
    if (!prompt) {
        m_pages->setCurrentIndex(0);
        return;
    }
    auto* fillModel = new VariableFillModel(prompt->id(), prompt->title(), prompt->promptText(),
                                            VariableValueStore(m_defaults));
    m_fillView = new QuickPanelVariableFillView(fillModel, m_copier, m_pages);
    connect(m_fillView, &QuickPanelVariableFillView::cancelled, &m_model, &QuickPanelModel::fillCancelled);
    connect(m_fillView, &QuickPanelVariableFillView::copied, &m_model, &QuickPanelModel::fillCopied);
    m_pages->addWidget(m_fillView);
    m_pages->setCurrentWidget(m_fillView);
}

void QuickPanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing starts at the top of the list, wherever the last one left it.
    m_listTop = 0;
    if (m_stale) {
        refresh();
    } else {
        followSelection();
        placeList();
    }
    if (!m_shown) {
        m_shown = true;
        m_model.cardShown();
    }
}

bool QuickPanelView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched != m_search && watched != m_search->longView()) || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        m_model.handleEscape();
        return true;
    case Qt::Key_Up:
        m_model.moveSelection(-1);
        return true;
    case Qt::Key_Down:
        m_model.moveSelection(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_model.activateSelection(key->modifiers());
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        m_model.fillSelection();
        return true;
    default:
        // Ctrl and a digit: the keys the shortcut list gives for jumping to a result.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier && key->key() >= Qt::Key_1 &&
            key->key() <= Qt::Key_9) {
            m_model.activateResultAt(key->key() - Qt::Key_0);
            return true;
        }
        // The key caps beside the actions name keys of this panel, not only of the library window.
        if ((key->modifiers() & Qt::ControlModifier) &&
            m_model.runActionShortcut(QKeySequence(key->keyCombination())))
            return true;
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace cadrel::app
