/*
 * Shows a searchable grid of emojis with a field for a custom one, and reports the choice through
 * signals without storing it. The search field drives rebuildSections(), which throws away the
 * current block and the category grids and builds them anew from EmojiCatalog. The custom row sits
 * outside that rebuilt area. Cells, the Clear button and the Use button all end in choose(), which
 * emits the selection and then asks to be closed; whoever opened the picker does the closing.
 */
#include "app/sidebar/EmojiIconPicker.h"

#include "theme/ThemeBinding.h"

#include "app/sidebar/EmojiCatalog.h"
#include "theme/EmojiFont.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolLabel.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace Tokens = theme::MacDesignTokens;
using theme::TextStyles::systemFont;

namespace {

// The object name is what sectionTitles() searches for, so a heading made without this helper
// would be missing from its result.
QLabel* sectionHeader(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    QFont font = systemFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    theme::ThemeBinding::bindColor(parent, label, QPalette::WindowText, &theme::SystemColors::tertiaryLabel);
    label->setObjectName(QStringLiteral("sectionHeader"));
    label->setContentsMargins(12, 4, 12, 4);
    return label;
}

// A cell that is not highlighted gets the same blue with an alpha of zero, which is fully
// transparent, so one style string serves both states.
QString cellStyle(bool highlighted) {
    QColor fill = Tokens::blue();
    fill.setAlphaF(highlighted ? 0.18 : 0.0);
    return QStringLiteral("QToolButton { border: none; border-radius: 6px; background: %1; }")
        .arg(fill.name(QColor::HexArgb));
}

} // namespace

// The current icon is taken once and is not updated by a choice made here; EditCollectionSheet
// creates a new picker each time it opens one, and so passes the latest icon.
EmojiIconPicker::EmojiIconPicker(std::optional<QString> current, QWidget* parent)
    : QWidget(parent), m_current(std::move(current)) {
    setFixedSize(320, 380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 9, 12, 9);
    bar->setSpacing(6);
    auto* magnifier = new theme::SymbolLabel(QStringLiteral("magnifyingglass"), 12,
                                             &theme::SystemColors::tertiaryLabel, this);
    magnifier->setObjectName(QStringLiteral("searchSymbol"));
    m_search = new theme::LongLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search emoji…"));
    m_search->setFrame(false);
    m_search->setFont(systemFont(12));
    m_clearQuery = new QToolButton(this);
    m_clearQuery->setText(QStringLiteral("✕"));
    m_clearQuery->setAutoRaise(true);
    m_clearQuery->setVisible(false);
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_clear->setFlat(true);
    m_clear->setFont(systemFont(11));
    m_clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                               .arg(theme::SystemColors::redText(theme::appearanceOf(this)).name()));
    // Clear is offered only when there is an icon to remove.
    m_clear->setVisible(m_current.has_value());
    bar->addWidget(magnifier);
    bar->addWidget(m_search, 1);
    bar->addWidget(m_clearQuery);
    bar->addWidget(m_clear);
    layout->addLayout(bar);

    auto* separator = new QFrame(this);
    separator->setFixedHeight(1);
    separator->setAutoFillBackground(true);
    theme::ThemeBinding::bindColor(this, separator, QPalette::Window,
                                   [](const QPalette& p) { return Tokens::hairline().resolve(p); });
    layout->addWidget(separator);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 8, 0, 8);
    contentLayout->setSpacing(14);
    // The part that is rebuilt has its own widget, so text typed into the custom field below
    // survives a search.
    m_sections = new QWidget(content);
    contentLayout->addWidget(m_sections);

    auto* custom = new QWidget(content);
    auto* customLayout = new QVBoxLayout(custom);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(6);
    customLayout->addWidget(sectionHeader(QStringLiteral("CUSTOM EMOJI"), custom));
    auto* customRow = new QHBoxLayout;
    customRow->setContentsMargins(12, 0, 12, 0);
    customRow->setSpacing(6);
    m_custom = new QLineEdit(custom);
    m_custom->setPlaceholderText(QStringLiteral("Paste or type an emoji"));
    // What is typed is drawn as the icon will be, in the emoji font; the hint in the system font,
    // whose spaces and height the emoji font does not share (the field keeps the hint's height).
    m_custom->setFont(systemFont(13));
    m_custom->setFixedHeight(m_custom->sizeHint().height());
    m_use = new QPushButton(QStringLiteral("Use"), custom);
    m_use->setEnabled(false);
    customRow->addWidget(m_custom, 1);
    customRow->addWidget(m_use);
    customLayout->addLayout(customRow);
    contentLayout->addWidget(custom);
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clearQuery->setVisible(!text.isEmpty());
        rebuildSections();
    });
    // Clearing the search emits textChanged, which hides this button again and brings back the
    // whole catalogue.
    connect(m_clearQuery, &QToolButton::clicked, m_search, &QLineEdit::clear);
    connect(m_clear, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
    connect(m_custom, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_custom->setFont(text.isEmpty() ? systemFont(13) : theme::EmojiFont::forEmoji(13));
        m_use->setEnabled(EmojiCatalog::customChoice(text).has_value());
    });
    connect(m_use, &QPushButton::clicked, this, [this] {
        // The button is enabled by the same customChoice() rule, and the text is evaluated again
        // here to obtain the character itself.
        if (const std::optional<QString> choice = EmojiCatalog::customChoice(m_custom->text()))
            choose(choice);
    });
    // The first fill has to be explicit, since no search text has changed yet.
    rebuildSections();
}

void EmojiIconPicker::rebuildSections() {
    // A widget holds one layout at a time, so the old one must go before a new one can be
    // installed. Deleting a layout leaves its widgets alive, hence the separate deletion that
    // follows.
    delete m_sections->layout();
    // Only direct children are collected, because each deletes its own descendants; a recursive
    // list would hold pointers already freed by the time they were reached. Deleting at once works
    // because this runs from the constructor and the search field, not from the click of a cell
    // being destroyed.
    qDeleteAll(m_sections->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    auto* layout = new QVBoxLayout(m_sections);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // An icon that is set but empty has nothing to draw, so it gets no block, although the Clear
    // button is still shown for it.
    if (m_current && !m_current->isEmpty())
        addCurrentBlock(layout);
    for (const EmojiCatalog::Category& category : EmojiCatalog::filteredCategories(m_search->text())) {
        QList<QAbstractButton*> cells;
        for (const EmojiCatalog::Emoji& emoji : category.emojis) {
            auto* cell = new QToolButton;
            cell->setText(emoji.symbol);
            cell->setFont(theme::EmojiFont::forEmoji(20));
            cell->setFixedSize(34, 34);
            // value(0) gives an empty tooltip for an entry without keywords, where an index access
            // would be out of range.
            cell->setToolTip(emoji.keywords.value(0));
            const bool highlighted = EmojiCatalog::isCurrent(emoji.symbol, m_current);
            // The property keeps the state in a readable form for highlightedSymbols(), which
            // would otherwise have to parse the style sheet.
            cell->setProperty("highlighted", highlighted);
            cell->setStyleSheet(cellStyle(highlighted));
            // The lambda needs its own copy, as the filtered list that the entry belongs to is
            // gone once the loop ends.
            const QString symbol = emoji.symbol;
            connect(cell, &QToolButton::clicked, this, [this, symbol] { choose(symbol); });
            cells.append(cell);
        }
        addCategory(layout, category.name, cells);
    }
}

// Requires m_current to be set, since it is dereferenced without a test; rebuildSections() checks
// that before calling.
void EmojiIconPicker::addCurrentBlock(QVBoxLayout* layout) {
    auto* block = new QWidget(m_sections);
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(6);
    blockLayout->addWidget(sectionHeader(QStringLiteral("CURRENT"), block));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(*m_current, block);
    icon->setFont(theme::EmojiFont::forEmoji(22));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    QColor fill = Tokens::blue();
    fill.setAlphaF(0.1);
    QColor outline = Tokens::blue();
    outline.setAlphaF(0.3);
    icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 7px; }")
                            .arg(fill.name(QColor::HexArgb), outline.name(QColor::HexArgb)));
    auto* hint = new QLabel(QStringLiteral("Click any emoji below to replace."), block);
    hint->setFont(systemFont(11));
    row->addWidget(icon);
    row->addWidget(hint);
    row->addStretch(1);
    blockLayout->addLayout(row);
    layout->addWidget(block);
}

// Takes cells that have no parent yet and gives them to the new section, so the next rebuild
// deletes them along with it.
void EmojiIconPicker::addCategory(QVBoxLayout* layout, const QString& name,
                                  const QList<QAbstractButton*>& cells) {
    auto* section = new QWidget(m_sections);
    auto* sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->setSpacing(4);
    sectionLayout->addWidget(sectionHeader(name.toUpper(), section));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 0, 12, 0);
    grid->setSpacing(2);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // The grid is not part of the section's layout until after the loop and cannot supply a
        // parent yet, so the cell receives one here.
        cells.at(i)->setParent(section);
        // Cells fill rows of seven: index 9 lands in row 1, column 2. Seven cells of 34, six gaps
        // of 2 and two margins of 12 make 274, which fits the picker's width of 320; the
        // horizontal scroll bar is off, so a wider row could not be scrolled to.
        grid->addWidget(cells.at(i), int(i / 7), int(i % 7), Qt::AlignCenter);
    }
    sectionLayout->addLayout(grid);
    layout->addWidget(section);
}

// The selection goes out first, while the picker is certainly still open, because the answer to
// closeRequested may be to close and delete it. An empty optional removes the icon.
void EmojiIconPicker::choose(const std::optional<QString>& icon) {
    emit selected(icon);
    emit closeRequested();
}

// Searches the whole picker, so the custom heading is included along with the rebuilt ones.
// Category names come back in upper case, as displayed.
QStringList EmojiIconPicker::sectionTitles() const {
    QStringList titles;
    for (const QLabel* label : findChildren<QLabel*>(QStringLiteral("sectionHeader")))
        titles.append(label->text());
    return titles;
}

// Looks only inside m_sections, which keeps the search bar's clear button, a QToolButton as well,
// out of the result.
QList<QAbstractButton*> EmojiIconPicker::cells() const {
    QList<QAbstractButton*> result;
    for (QToolButton* button : m_sections->findChildren<QToolButton*>())
        result.append(button);
    return result;
}

// Can return the same symbol twice, as an emoji listed in two categories has two highlighted
// cells, and returns nothing when the search hides the current icon.
QStringList EmojiIconPicker::highlightedSymbols() const {
    QStringList symbols;
    for (const QAbstractButton* cell : cells()) {
        if (cell->property("highlighted").toBool())
            symbols.append(cell->text());
    }
    return symbols;
}

} // namespace cadrel::app
