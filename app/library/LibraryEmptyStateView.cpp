#include "app/library/LibraryEmptyStateView.h"

#include "core/models/TextRules.h"
#include "theme/ElidedButton.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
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

QPushButton* button(const QString& title, const LibraryEmptyState::Callback& action, QWidget* parent,
                    bool prominent = true) {
    // A narrow list column shortens a title (its tooltip says it whole) rather than cutting it off.
    auto* b = new theme::ElidedButton(title, parent);
    b->setDefault(prominent);
    b->setFlat(!prominent);
    QObject::connect(b, &QPushButton::clicked, b, [action] {
        if (action)
            action();
    });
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

void LibraryEmptyStateView::buildFirstRun() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setSpacing(0);
    layout->setContentsMargins(40, 40, 40, 40);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::MacDesignTokens::surfaceRaised().resolve(this));
    setPalette(pal);

    layout->addWidget(label(QStringLiteral("Welcome to Cadrel"), 22, QFont::Bold, this), 0, Qt::AlignCenter);
    auto* hint =
        label(QStringLiteral("Your prompts, neatly filed. Press Ctrl+Shift+Space from anywhere on your "
                             "desktop to copy a prompt without leaving what you're doing."),
              13, QFont::Normal, this, 360);
    hint->setContentsMargins(0, 8, 0, 0);
    addWrapped(layout, hint);

    QBoxLayout* primary = addActionRow(22);
    // Ctrl+N is the menu's New Prompt command, which reaches this window through its actions.
    primary->addWidget(button(QStringLiteral("New Prompt"), m_state.onCreate, this));
    primary->addWidget(button(QStringLiteral("Generate with AI"), m_state.onGenerate, this, false));

    QBoxLayout* links = addActionRow(32);
    links->addWidget(button(QStringLiteral("Import from Notion"), m_state.onImport, this, false));
    links->addWidget(button(QStringLiteral("Import JSON"), m_state.onImport, this, false));
    links->addWidget(button(QStringLiteral("Browse Templates"), m_state.onTemplates, this, false));
    fitActionRows();
}

QBoxLayout* LibraryEmptyStateView::addActionRow(int spaceAbove) {
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setContentsMargins(0, spaceAbove, 0, 0);
    row->setSpacing(8);
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addLayout(row);
    column->setAlignment(row, Qt::AlignHCenter);
    m_actionRows.append(row);
    return row;
}

void LibraryEmptyStateView::fitActionRows() {
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    for (QBoxLayout* row : std::as_const(m_actionRows)) {
        int needed = row->spacing() * (row->count() - 1);
        for (int k = 0; k < row->count(); ++k)
            needed += row->itemAt(k)->sizeHint().width();
        const auto direction = needed > room ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (row->direction() != direction)
            row->setDirection(direction);
    }
}

void LibraryEmptyStateView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitActionRows();
}

} // namespace cadrel::app
