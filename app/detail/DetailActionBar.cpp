/*
 * Lays out a prompt's actions as a group of icon buttons and a group of labelled ones, side by
 * side or stacked when the width runs short. Clicks and menu choices leave as signals; the bar
 * changes no prompt itself. What it shows comes from a handful of flags that setters store before
 * a single restyling pass redraws icons, colours and texts from them. Menu entries are found by
 * object name, so the names given when they are created have to match those used later.
 */
#include "app/detail/DetailActionBar.h"

#include "app/common/MenuText.h"
#include "app/detail/DetailStyle.h"
#include "app/detail/DetailTexts.h"
#include "core/store/CachedPrompt.h"
#include "theme/MacDesignTokens.h"
#include "theme/TextShade.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace cadrel::app {

namespace M = theme::MacDesignTokens;

namespace {

// Used inside the groups and between them, and added in the one-row width; a separate value there
// would move the point where the bar stacks.
constexpr int kSpacing = 5;

// An icon button's look: its colour when active (or always, with an idle tint), neutral grey
// otherwise; the idle tint also draws a faint border.
QString iconStyle(bool active, const QColor& tint, const QColor& idleTint) {
    // An inactive favourite without an idle tint is grey at 0.1, and 0.2 under the mouse; an
    // active one is its tint at 0.15 and 0.25.
    const QColor fill = active ? tint : idleTint.isValid() ? idleTint : QColor(128, 128, 128);
    const double alpha = active ? 0.15 : 0.1;
    // The border is always one pixel wide, if only transparent, so tinted and plain buttons have
    // the same geometry.
    const QString border =
        idleTint.isValid() ? DetailStyle::css(idleTint, 0.4) : QStringLiteral("transparent");
    return QStringLiteral("QToolButton{background:%1;border:1px solid %2;border-radius:7px;}"
                          "QToolButton:hover{background:%3;}")
        .arg(DetailStyle::css(fill, alpha), border, DetailStyle::css(fill, alpha + 0.1));
}

QString labelStyle(const QColor& text, const QColor& fill) {
    return QStringLiteral(
               "QToolButton{color:%1;background:%2;border:none;border-radius:7px;padding:5px 9px;}")
        .arg(DetailStyle::css(text), DetailStyle::css(fill));
}

// Adds an entry whose trigger emits the given signal. The text starts empty, to be set by the
// caller or by restyling. The receiver is cast without a check, so it must be a DetailActionBar.
QAction* entry(QMenu* menu, const QString& name, QObject* receiver, void (DetailActionBar::*signal)()) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, receiver,
                     [receiver, signal] { (static_cast<DetailActionBar*>(receiver)->*signal)(); });
    return action;
}

} // namespace

DetailActionBar::DetailActionBar(QWidget* parent)
    : QWidget(parent), m_rows(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_icons(new QWidget(this)),
      m_labelled(new QWidget(this)), m_favorite(iconButton(QStringLiteral("favorite"), QString())),
      m_share(iconButton(QStringLiteral("share"), QString())),
      m_variants(iconButton(QStringLiteral("variants"), QStringLiteral("Generate prompt variants"))),
      m_evaluate(iconButton(QStringLiteral("evaluate"), QStringLiteral("Evaluate this prompt"))),
      m_playground(iconButton(QStringLiteral("playground"), QStringLiteral("Test in Playground"))),
      m_copy(new QToolButton(this)), m_edit(new QToolButton(this)), m_more(new QToolButton(this)),
      m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("detailActionBar"));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(kSpacing);
    m_rows->addWidget(m_icons, 0, Qt::AlignRight);
    m_rows->addWidget(m_labelled, 0, Qt::AlignRight);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setToolTip(QStringLiteral("Copy prompt body to clipboard (Ctrl+Return)"));
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setText(QStringLiteral("Edit"));
    m_edit->setToolTip(QStringLiteral("Edit prompt (Ctrl+E)"));
    m_more->setObjectName(QStringLiteral("more"));
    m_more->setToolTip(QStringLiteral("More actions"));
    // A click opens the menu directly; the button has no action of its own.
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setMenu(m_menu);
    m_more->setFixedSize(26, 26);
    m_more->setStyleSheet(QStringLiteral("QToolButton{background:rgba(128,128,128,0.1);border:none;"
                                         "border-radius:7px;}QToolButton::menu-indicator{image:none;}"));
    for (QToolButton* button : {m_copy, m_edit}) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFont(DetailStyle::font(12, QFont::Medium));
        button->setIconSize(QSize(12, 12));
    }
    // Gives a box its own row without margins, so that its size hint is just its buttons and the
    // gaps between them.
    const auto group = [](QWidget* box, std::initializer_list<QToolButton*> buttons) {
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kSpacing);
        for (QToolButton* button : buttons)
            row->addWidget(button);
    };
    group(m_icons, {m_favorite, m_share, m_variants, m_evaluate, m_playground});
    group(m_labelled, {m_copy, m_edit, m_more});

    connect(m_favorite, &QToolButton::clicked, this, &DetailActionBar::favoriteToggled);
    connect(m_share, &QToolButton::clicked, this, &DetailActionBar::shareRequested);
    connect(m_variants, &QToolButton::clicked, this, &DetailActionBar::variantsRequested);
    connect(m_evaluate, &QToolButton::clicked, this, &DetailActionBar::evaluateRequested);
    connect(m_playground, &QToolButton::clicked, this, &DetailActionBar::playgroundRequested);
    connect(m_copy, &QToolButton::clicked, this, &DetailActionBar::copyRequested);
    connect(m_edit, &QToolButton::clicked, this, &DetailActionBar::editRequested);

    // These three get their text from restyling, because the wording depends on the prompt's
    // state.
    entry(m_menu, QStringLiteral("pin"), this, &DetailActionBar::pinToggled);
    entry(m_menu, QStringLiteral("archive"), this, &DetailActionBar::archiveToggled);
    entry(m_menu, QStringLiteral("sensitive"), this, &DetailActionBar::sensitiveToggled);
    m_menu->addSeparator();
    entry(m_menu, QStringLiteral("template"), this, &DetailActionBar::saveAsTemplateRequested)
        ->setText(QStringLiteral("Save as Template"));
    entry(m_menu, QStringLiteral("image"), this, &DetailActionBar::insertImageRequested)
        ->setText(QStringLiteral("Insert Image\u2026"));
    m_menu->addSeparator();
    entry(m_menu, QStringLiteral("history"), this, &DetailActionBar::historyRequested)
        ->setText(QStringLiteral("Show History"));
    // Has to come after the menu is filled, since restyling looks up each entry and uses it
    // without a null check.
    restyle();
}

// Creates a button without icon or colours, which restyling adds. It runs in the constructor's
// initialiser list, so it must not rely on members that may not be set yet.
QToolButton* DetailActionBar::iconButton(const QString& name, const QString& toolTip) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    button->setFixedSize(26, 26);
    button->setIconSize(QSize(14, 14));
    button->setAutoRaise(true);
    return button;
}

// Works because the menu is the parent of the actions it creates. An unknown name gives null,
// which the callers here do not test for.
QAction* DetailActionBar::menuAction(const QString& name) const {
    return m_menu->findChild<QAction*>(name);
}

// Copies the few flags it needs and keeps no reference to the prompt, so a later change shows only
// after another call. Having a share token at all counts as shared.
void DetailActionBar::setPrompt(const core::CachedPrompt& prompt) {
    m_isFavorite = prompt.favorite();
    m_isShared = prompt.shareToken().has_value();
    m_pinned = prompt.pinned();
    m_archived = prompt.archived();
    m_nsfw = prompt.nsfw();
    restyle();
}

// There is no timer here: the "Copied" look stays until the caller passes false.
void DetailActionBar::setCopied(bool copied) {
    m_copied = copied;
    restyle();
}

// Only the enabled state changes, and restyling leaves that alone, so a palette or prompt change
// meanwhile does not switch the entry back on.
void DetailActionBar::setSavingAsTemplate(bool busy) {
    menuAction(QStringLiteral("template"))->setEnabled(!busy);
}

void DetailActionBar::setUploadingImage(bool busy) {
    menuAction(QStringLiteral("image"))->setEnabled(!busy);
}

// Computed from the two groups, not from the outer layout, whose hint is narrower once stacked.
// The five icon buttons take 5 * 26 + 4 * 5 = 150; with a labelled group of 170 the row needs 150
// + 5 + 170 = 325.
int DetailActionBar::oneRowWidth() const {
    return m_icons->sizeHint().width() + kSpacing + m_labelled->sizeHint().width();
}

// Asks for the one-row width even while stacked, so the bar returns to one row when there is room.
// The height follows the current direction.
QSize DetailActionBar::sizeHint() const {
    return {oneRowWidth(), m_rows->sizeHint().height()};
}

// Only the wider group has to fit, 170 in that example. A minimum of the full row would never let
// the bar get narrow enough to stack.
QSize DetailActionBar::minimumSizeHint() const {
    return {std::max(m_icons->sizeHint().width(), m_labelled->sizeHint().width()),
            m_rows->minimumSize().height()};
}

void DetailActionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At 324 pixels the example stacks, at 325 it stays in one row.
    const auto direction = width() < oneRowWidth() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Acts only on a real switch, so the resize that may follow from the new height does not start
    // another round.
    if (m_rows->direction() != direction) {
        m_rows->setDirection(direction);
        updateGeometry();
    }
}

void DetailActionBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and style sheets hold colours already resolved for the old palette, so they are made
    // anew.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// Redraws everything from the stored flags and can be repeated at any time. It emits no signals
// and leaves the enabled states as they are.
void DetailActionBar::restyle() {
    const QColor neutral = DetailStyle::secondary(this);
    // A tinted mark is drawn in its colour's text shade, which reads on the button's tint; the tint
    // itself keeps the colour.
    const auto mark = [this](const QColor& tint) { return theme::TextShade::of(tint, this); };
    const auto paint = [&mark](QToolButton* button, const QString& symbol, bool active, const QColor& tint,
                               const QColor& idle, const QColor& neutralColor) {
        // The active colour wins, then the idle tint, then the neutral grey.
        const QColor color = active ? mark(tint) : idle.isValid() ? mark(idle) : neutralColor;
        button->setIcon(DetailStyle::symbol(symbol, color, 14));
        DetailStyle::setSheet(button, iconStyle(active, tint, idle));
    };
    paint(m_favorite, m_isFavorite ? QStringLiteral("star.fill") : QStringLiteral("star"), m_isFavorite,
          M::yellow(), QColor(), neutral);
    m_favorite->setToolTip(DetailTexts::favoriteToolTip(m_isFavorite));
    paint(m_share, QStringLiteral("square.and.arrow.up"), m_isShared, M::green(), QColor(), neutral);
    m_share->setToolTip(DetailTexts::shareToolTip(m_isShared));
    // These three have no on state; passing the colour as the idle tint keeps them coloured and
    // bordered all the time.
    paint(m_variants, QStringLiteral("sparkles"), false, M::indigo(), M::indigo(), neutral);
    paint(m_evaluate, QStringLiteral("chart.bar"), false, M::blue(), M::blue(), neutral);
    paint(m_playground, QStringLiteral("bolt.fill"), false, M::orange(), M::orange(), neutral);

    // Small blue words on the blue tint: the lighter blue in dark, where the blue reads below 4.5:1.
    const QColor blueText = M::blueText().resolve(this);
    // The copied state changes colour, word, symbol and fill together.
    const QColor copyColor = m_copied ? M::greenText().resolve(this) : blueText;
    m_copy->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setIcon(DetailStyle::symbol(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                                        copyColor, 12));
    DetailStyle::setSheet(m_copy, labelStyle(copyColor, m_copied ? M::greenTint() : M::blueTint()));
    m_edit->setIcon(DetailStyle::symbol(QStringLiteral("pencil"), blueText, 12));
    DetailStyle::setSheet(m_edit, labelStyle(blueText, M::blueTint()));
    m_more->setIcon(DetailStyle::symbol(QStringLiteral("ellipsis"), neutral, 14));

    // Text and symbol come as a pair chosen by the flag, so an entry's wording and icon cannot
    // disagree.
    const auto setEntry = [this, neutral](const QString& name, const DetailTexts::MenuEntry& e) {
        QAction* action = menuAction(name);
        action->setText(menuText(e.text));
        action->setIcon(DetailStyle::symbol(e.symbol, neutral, 16));
    };
    setEntry(QStringLiteral("pin"), DetailTexts::pinEntry(m_pinned));
    setEntry(QStringLiteral("archive"), DetailTexts::archiveEntry(m_archived));
    setEntry(QStringLiteral("sensitive"), DetailTexts::sensitiveEntry(m_nsfw));
    // The last three entries have fixed texts, so only their icons are redrawn.
    menuAction(QStringLiteral("template"))
        ->setIcon(DetailStyle::symbol(QStringLiteral("doc.badge.plus"), neutral));
    menuAction(QStringLiteral("image"))->setIcon(DetailStyle::symbol(QStringLiteral("photo"), neutral));
    menuAction(QStringLiteral("history"))
        ->setIcon(DetailStyle::symbol(QStringLiteral("clock.arrow.circlepath"), neutral));
}

} // namespace cadrel::app
