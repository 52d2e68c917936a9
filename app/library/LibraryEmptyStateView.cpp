#include "app/library/LibraryEmptyStateView.h"

#include "app/common/QuickPanelKey.h"
#include "app/library/WelcomeHint.h"
#include "core/models/TextRules.h"
#include "theme/BrandLogo.h"
#include "theme/ElidedButton.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent, int maxWidth = 0) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::PlainText);
    if (maxWidth > 0) {
        l->setWordWrap(true);
        l->setMaximumWidth(maxWidth);
    }
    return l;
}

// A wrapping label takes the column's width up to its maximum, centred: placed at its size hint
// it would wrap into a narrow block although the column has room.
void addWrapped(QVBoxLayout* layout, QLabel* label) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(label, 1000);
    row->addStretch(1);
    layout->addLayout(row);
}

QLabel* symbol(const QString& name, int pixelSize, QWidget* parent) {
    auto* l = label(theme::SymbolImage::glyph(name), pixelSize, QFont::Normal, parent);
    l->setObjectName(QStringLiteral("symbol"));
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

void callOnClick(QAbstractButton* button, const LibraryEmptyState::Callback& action) {
    QObject::connect(button, &QAbstractButton::clicked, button, [action] {
        if (action)
            action();
    });
}

QPushButton* button(const QString& title, const LibraryEmptyState::Callback& action, QWidget* parent,
                    bool prominent = true) {
    // A narrow list column shortens a title (its tooltip says it whole) rather than cutting it off.
    auto* b = new theme::ElidedButton(title, parent);
    b->setDefault(prominent);
    b->setFlat(!prominent);
    callOnClick(b, action);
    return b;
}

} // namespace

LibraryEmptyStateView::LibraryEmptyStateView(LibraryEmptyState state, QWidget* parent)
    : QWidget(parent), m_state(std::move(state)) {
    // Equal stretches above and below centre the state in the column whatever its height.
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    switch (m_state.kind) {
    case LibraryEmptyState::Kind::loading: {
        layout->setSpacing(8);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setMaximumWidth(160);
        layout->addWidget(bar, 0, Qt::AlignCenter);
        layout->addWidget(label(QStringLiteral("Syncing your library…"), 13, QFont::Normal, this));
        break;
    }
    case LibraryEmptyState::Kind::offlineNoCache:
        buildMessagePanel(*m_state.panel(), m_state.onRetry);
        break;
    case LibraryEmptyState::Kind::emptyCollection:
        buildMessagePanel(*m_state.panel(), m_state.onCreate);
        break;
    case LibraryEmptyState::Kind::scopeEmpty:
        buildMessagePanel(*m_state.panel(), {});
        break;
    case LibraryEmptyState::Kind::noFilterResults:
        buildNoResults();
        break;
    case LibraryEmptyState::Kind::syncError:
        buildSyncError();
        break;
    case LibraryEmptyState::Kind::firstRunSignedIn:
        buildFirstRun();
        break;
    }
    layout->addStretch(1);
}

void LibraryEmptyStateView::buildMessagePanel(const LibraryEmptyState::Panel& panel,
                                              const LibraryEmptyState::Callback& action) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setSpacing(14);
    layout->addWidget(symbol(panel.icon, 40, this), 0, Qt::AlignCenter);
    layout->addWidget(label(panel.title, 17, QFont::DemiBold, this), 0, Qt::AlignCenter);
    auto* message = label(panel.message, 13, QFont::Normal, this, 320);
    message->setForegroundRole(QPalette::PlaceholderText);
    addWrapped(layout, message);
    if (panel.actionTitle)
        layout->addWidget(button(*panel.actionTitle, action, this), 0, Qt::AlignCenter);
}

void LibraryEmptyStateView::buildNoResults() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setSpacing(12);
    layout->addWidget(symbol(QStringLiteral("magnifyingglass"), 40, this), 0, Qt::AlignCenter);
    // A long pasted search is shown by its start: the whole of it would fill the column with the
    // title and push the icon and "Clear filters" out of sight. The search keeps the whole text.
    LibraryEmptyState shown = m_state;
    constexpr int kShownQueryCharacters = 80;
    if (const QString start = core::TextRules::leadingCharacters(shown.query, kShownQueryCharacters);
        start.size() < shown.query.size())
        shown.query = start + QStringLiteral("…");
    auto* title = label(QString(), 17, QFont::DemiBold, this, 360);
    // A word wider than the narrowest list column cannot wrap and would be cut at both edges: it
    // ends in "…" where that column ends.
    constexpr int kWidestWord = 240;
    QStringList words = shown.query.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (title->fontMetrics().horizontalAdvance(word) > kWidestWord)
            word = title->fontMetrics().elidedText(word, Qt::ElideRight, kWidestWord);
    }
    shown.query = words.join(QLatin1Char(' '));
    title->setText(shown.noResultsTitle());
    title->setObjectName(QStringLiteral("title"));
    addWrapped(layout, title);
    if (const std::optional<QString> line = m_state.activeFilterLine()) {
        auto* count = label(*line, 11, QFont::Normal, this);
        count->setObjectName(QStringLiteral("filterCount"));
        layout->addWidget(count, 0, Qt::AlignCenter);
    }
    layout->addWidget(button(QStringLiteral("Clear filters"), m_state.onReset, this), 0, Qt::AlignCenter);
}

void LibraryEmptyStateView::buildSyncError() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setSpacing(16);
    auto* icon = symbol(QStringLiteral("exclamationmark.triangle"), 48, this);
    QPalette pal = icon->palette();
    pal.setColor(QPalette::WindowText, theme::MacDesignTokens::orangeText().resolve(this));
    icon->setPalette(pal);
    icon->setForegroundRole(QPalette::WindowText);
    layout->addWidget(icon, 0, Qt::AlignCenter);
    layout->addWidget(label(QStringLiteral("Couldn't sync"), 17, QFont::DemiBold, this), 0, Qt::AlignCenter);
    auto* message = label(m_state.message, 13, QFont::Normal, this, 360);
    message->setObjectName(QStringLiteral("message"));
    addWrapped(layout, message);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button(QStringLiteral("Try again"), m_state.onRetry, this));
    row->addWidget(button(QStringLiteral("Copy diagnostics"), m_state.onCopyDiagnostics, this, false));
    row->addStretch();
    layout->addLayout(row);
}

// The logo on its two shadows, as a stack of two drop shadows: the near one under the logo, the
// soft one under both. The frame leaves the near shadow room at the sides and below; its bottom
// edge is the space the welcome keeps under the logo.
QWidget* LibraryEmptyStateView::welcomeLogo() {
    constexpr int logoSize = 88;
    constexpr int room = 12;
    constexpr int spaceBelow = 22;
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("welcomeLogo"));
    frame->setFixedSize(logoSize + 2 * room, logoSize + spaceBelow);
    auto* logo = new theme::BrandLogo(logoSize, frame);
    logo->setCornerRadius(22);
    logo->move(room, 0);
    const auto shadow = [](QWidget* owner, qreal opacity, qreal radius, qreal offset) {
        auto* effect = new QGraphicsDropShadowEffect(owner);
        effect->setColor(QColor(0, 0, 0, qRound(255 * opacity)));
        effect->setBlurRadius(radius);
        effect->setOffset(0, offset);
        owner->setGraphicsEffect(effect);
    };
    shadow(logo, 0.25, 12, 12);
    shadow(frame, 0.12, 4, 4);
    return frame;
}

void LibraryEmptyStateView::buildFirstRun() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setSpacing(0);
    layout->setContentsMargins(40, 40, 40, 40);

    layout->addWidget(welcomeLogo(), 0, Qt::AlignCenter);
    auto* title = label(QStringLiteral("Welcome to Cadrel"), 22, QFont::Bold, this);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    title->setFont(titleFont);
    layout->addWidget(title, 0, Qt::AlignCenter);
    // The key that opens the Quick Panel, as the desktop names it: the one the user recorded last.
    m_hint = new WelcomeHint(QStringLiteral("Your prompts, neatly filed. Press "),
                             m_state.quickPanelKey.isEmpty() ? QuickPanelKey::defaultText()
                                                             : m_state.quickPanelKey,
                             QStringLiteral(" from anywhere on your desktop to copy a prompt without "
                                            "leaving what you're doing."),
                             this);
    m_hint->setObjectName(QStringLiteral("hotKeyHint"));
    m_hint->setMaximumWidth(360);
    layout->addSpacing(8);
    auto* hintRow = new QHBoxLayout;
    hintRow->addStretch(1);
    hintRow->addWidget(m_hint, 1000);
    hintRow->addStretch(1);
    layout->addLayout(hintRow);

    QBoxLayout* primary = addActionRow(22);
    // Ctrl+N is the menu's New Prompt command, which reaches this window through its actions.
    primary->addWidget(welcomeButton(WelcomeButton::Look::accent, QStringLiteral("plus"),
                                     QStringLiteral("New Prompt"), m_state.onCreate));
    primary->addWidget(welcomeButton(WelcomeButton::Look::outlined, QStringLiteral("sparkles"),
                                     QStringLiteral("Generate with AI"), m_state.onGenerate));

    // Equal stretches: the three tiles share the row equally.
    QBoxLayout* links = addActionRow(32, 480);
    links->addWidget(welcomeButton(WelcomeButton::Look::tile, QStringLiteral("folder"),
                                   QStringLiteral("Import from Notion"), m_state.onImport),
                     1);
    links->addWidget(welcomeButton(WelcomeButton::Look::tile, QStringLiteral("curlybraces"),
                                   QStringLiteral("Import JSON"), m_state.onImport),
                     1);
    links->addWidget(welcomeButton(WelcomeButton::Look::tile, QStringLiteral("globe"),
                                   QStringLiteral("Browse Templates"), m_state.onTemplates),
                     1);
    fitActionRows();
}

WelcomeButton* LibraryEmptyStateView::welcomeButton(WelcomeButton::Look look, const QString& symbol,
                                                    const QString& title,
                                                    const LibraryEmptyState::Callback& action) {
    auto* b = new WelcomeButton(look, symbol, title, this);
    callOnClick(b, action);
    return b;
}

QBoxLayout* LibraryEmptyStateView::addActionRow(int spaceAbove, int maxWidth) {
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setSpacing(8);
    auto* column = static_cast<QVBoxLayout*>(layout());
    QWidget* holder = nullptr;
    if (maxWidth > 0) {
        // A row of equal shares: as wide as the column allows up to its maximum, centred (side
        // stretches rather than an alignment, which would hold it at its narrowest).
        holder = new QWidget(this);
        holder->setMaximumWidth(maxWidth);
        holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        holder->setLayout(row);
        row->setContentsMargins(0, spaceAbove, 0, 0);
        auto* centred = new QHBoxLayout;
        centred->addStretch(1);
        centred->addWidget(holder, 1000);
        centred->addStretch(1);
        column->addLayout(centred);
    } else {
        row->setContentsMargins(0, spaceAbove, 0, 0);
        column->addLayout(row);
        column->setAlignment(row, Qt::AlignHCenter);
    }
    m_actionRows.append({row, holder, maxWidth});
    return row;
}

namespace {

// The width a row of actions needs side by side: equal shares need room for the widest title in
// every share.
int neededWidth(const QBoxLayout* row, bool equalShares) {
    int widest = 0;
    int sum = 0;
    for (int k = 0; k < row->count(); ++k) {
        widest = std::max(widest, row->itemAt(k)->sizeHint().width());
        sum += row->itemAt(k)->sizeHint().width();
    }
    return row->spacing() * (row->count() - 1) + (equalShares ? widest * row->count() : sum);
}

} // namespace

bool LibraryEmptyStateView::stacks(const ActionRow& action, int width) const {
    const QMargins margins = layout()->contentsMargins();
    const int columnRoom = width - margins.left() - margins.right();
    const int needed = neededWidth(action.row, action.holder != nullptr);
    // The desktop's font may set equal shares' titles a little wider than the design's: the row
    // then grows by what three whole titles need rather than stacking at every width.
    const int room = action.holder ? std::min(columnRoom, std::max(action.maxWidth, needed)) : columnRoom;
    return needed > room;
}

int LibraryEmptyStateView::rowHeight(const ActionRow& action, bool stacked) {
    const QBoxLayout* row = action.row;
    int height = 0;
    for (int k = 0; k < row->count(); ++k) {
        const int item = row->itemAt(k)->sizeHint().height();
        height = stacked ? height + item + (k > 0 ? row->spacing() : 0) : std::max(height, item);
    }
    return height;
}

void LibraryEmptyStateView::fitActionRows() {
    for (const ActionRow& action : std::as_const(m_actionRows)) {
        if (action.holder)
            action.holder->setMaximumWidth(
                std::max(action.maxWidth, neededWidth(action.row, true)));
        const auto direction = stacks(action, width()) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (action.row->direction() != direction)
            action.row->setDirection(direction);
    }
}

int LibraryEmptyStateView::heightForWidth(int width) const {
    int height = QWidget::heightForWidth(width);
    if (height < 0)
        return height;
    for (const ActionRow& action : m_actionRows) {
        const bool stacked = action.row->direction() == QBoxLayout::TopToBottom;
        height += rowHeight(action, stacks(action, width)) - rowHeight(action, stacked);
    }
    return height;
}

void LibraryEmptyStateView::setQuickPanelKey(const QString& key) {
    m_state.quickPanelKey = key;
    if (m_hint)
        m_hint->setKey(key);
}

void LibraryEmptyStateView::paintEvent(QPaintEvent* event) {
    if (m_state.kind == LibraryEmptyState::Kind::firstRunSignedIn) {
        // Resolved on every paint, so a switch of the appearance recolours it.
        QPainter painter(this);
        painter.fillRect(rect(), theme::MacDesignTokens::surfaceRaised().resolve(this));
    }
    QWidget::paintEvent(event);
}

void LibraryEmptyStateView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitActionRows();
}

} // namespace cadrel::app
