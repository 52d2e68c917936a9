#include "app/shell/MenuBarRootView.h"

#include "app/shell/MenuBarRootModel.h"
#include "app/shell/StatusDot.h"
#include "theme/BrandLogo.h"
#include "theme/Hairline.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SymbolLabel.h"
#include "theme/TextStyles.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

struct AppearanceOption {
    AppearanceMode mode;
    const char* icon;
    const char* label;
};

const AppearanceOption appearanceOptions[] = {
    {AppearanceMode::system, "circle.righthalf.filled", "Follow system"},
    {AppearanceMode::light, "sun.max", "Light"},
    {AppearanceMode::dark, "moon", "Dark"},
};

// Takes every item out of `layout`, a row's items too. Their widgets are hidden at once and deleted
// once the event that rebuilt the window is over (it may be a click on one of them): a divider's
// hairline, held by its row, would otherwise stay where the last build put it, drawn over whatever
// row sits there now.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

} // namespace

MenuBarRootView::MenuBarRootView(MenuBarRootModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_layout(new QVBoxLayout(this)) {
    setObjectName("MenuBarRootView");
    setWindowTitle("Cadrel");
    setFixedWidth(320);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(0);
    connect(model, &MenuBarRootModel::changed, this, &MenuBarRootView::refresh);
    rebuild();
}

// Rebuilt before it shows rather than as it shows: rows made in a window already shown would only
// show a turn of the event loop later.
void MenuBarRootView::setVisible(bool visible) {
    if (visible && m_stale)
        rebuild();
    QWidget::setVisible(visible);
}

void MenuBarRootView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void MenuBarRootView::refresh() {
    if (isVisible())
        rebuild();
    else
        m_stale = true;
}

void MenuBarRootView::rebuild() {
    m_stale = false;
    clear(m_layout);

    // The logo beside a stack of the product's name over the status line.
    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 6);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(new theme::BrandLogo(28, header), 0, Qt::AlignVCenter);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(1);
    auto* title = new QLabel("Cadrel", header);
    title->setFont(theme::TextStyles::systemFont(13, QFont::DemiBold));
    m_status = new QLabel(m_model->statusText(), header);
    m_status->setObjectName("MenuBarStatus");
    m_status->setTextFormat(Qt::PlainText);
    // 11.5 in the design; fonts here take whole pixels.
    m_status->setFont(theme::TextStyles::systemFont(12));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(5);
    statusRow->addWidget(new StatusDot(theme::MacDesignTokens::green(), header), 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1);
    stack->addWidget(title);
    stack->addLayout(statusRow);
    headerLayout->addLayout(stack, 1);
    m_layout->addWidget(header);
    addDivider();

    addRow(RowKind::highlightedAction, "magnifyingglass", "Open Quick Panel", m_model->quickPanelHint(),
           false, [this] { m_model->openSpotlight(); });
    addRow(RowKind::action, "rectangle.lefthalf.inset.filled", "Show Library", "Ctrl+Shift+L", false,
           [this] { m_model->showLibrary(); });
    addRow(RowKind::action, "plus", "New Prompt", "Ctrl+N", false, [this] { m_model->newPrompt(); });

    const auto recents = m_model->recentPrompts();
    if (!recents.isEmpty()) {
        addDivider();
        addSectionTitle("Recent prompts");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const MenuBarTexts::Prompt& prompt : recents) {
            const qint64 id = prompt.id;
            QWidget* row =
                addRow(RowKind::recent, core::OutputTypes::sfSymbol(prompt.outputType),
                       MenuBarTexts::recentTitle(prompt.title),
                       MenuBarTexts::relativeTime(MenuBarTexts::ageDate(prompt), now), false, [this, id] {
                           m_model->openOrCopy(id, QApplication::keyboardModifiers() & Qt::AltModifier);
                       });
            row->setToolTip(MenuBarRootModel::recentTooltip);
        }
    }

    addDivider();
    addSectionTitle("Appearance");
    auto* picker = new QWidget(this);
    picker->setObjectName("AppearancePicker");
    // The selected option sits on white in both appearances, as a raised segment.
    picker->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; background: rgba(0,0,0,10); color: "
        "palette(placeholder-text); }"
        "QPushButton:checked { background: white; border: 1px solid rgba(0,0,0,38); color: black; }"));
    auto* pickerLayout = new QHBoxLayout(picker);
    pickerLayout->setContentsMargins(8, 0, 8, 6);
    pickerLayout->setSpacing(4);
    for (const AppearanceOption& option : appearanceOptions) {
        const bool selected = m_model->appearanceMode() == option.mode;
        // The mark in its label's colour: black on the selected white, else the secondary colour
        // (Breeze draws some of these dark in its dark theme too). A palette change rebuilds it.
        const QColor ink = selected ? QColor(Qt::black) : palette().color(QPalette::PlaceholderText);
        auto* button = new QPushButton(QIcon(theme::SymbolImage::tinted(theme::SymbolImage::icon(option.icon),
                                                                        10, ink, devicePixelRatioF())),
                                       option.label, picker);
        button->setIconSize(QSize(10, 10));
        button->setCheckable(true);
        button->setChecked(selected);
        button->setFlat(true);
        button->setFixedHeight(26);
        const AppearanceMode mode = option.mode;
        connect(button, &QPushButton::clicked, this,
                [this, mode] { choose([this, mode] { m_model->setAppearanceMode(mode); }); });
        pickerLayout->addWidget(button, 1);
    }
    m_layout->addWidget(picker);
    addDivider();

    addRow(RowKind::footer, "gearshape", QString::fromUtf8("Preferences\u2026"), "Ctrl+,", false,
           [this] { m_model->openPreferences(); });
    addRow(RowKind::footer, "info.circle", "About Cadrel", {}, false, [this] { m_model->showAbout(); });
    addRow(RowKind::footer, "xmark", "Quit Cadrel", "Ctrl+Q", true, [this] { m_model->quit(); });
    m_layout->addSpacing(4);
    adjustSize();
}

void MenuBarRootView::choose(const std::function<void()>& action) {
    // Closed first: what the choice opens (a window, a question) is not left under the menu. A copy
    // of the action is run, as the row that holds it may be rebuilt by what it does.
    const std::function<void()> run = action;
    if (isWindow())
        hide();
    run();
}

void MenuBarRootView::addDivider() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(new theme::Hairline(this));
    m_layout->addLayout(row);
}

void MenuBarRootView::addSectionTitle(const QString& title) {
    auto* label = new QLabel(title.toUpper(), this);
    QFont font = label->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setContentsMargins(12, 6, 12, 2);
    m_layout->addWidget(label);
}

QWidget* MenuBarRootView::addRow(RowKind kind, const QString& icon, const QString& title, const QString& hint,
                                 bool destructive, std::function<void()> action) {
    const bool highlighted = kind == RowKind::highlightedAction;
    auto* button = new QPushButton(this);
    button->setObjectName(title);
    button->setFlat(true);
    button->setFixedHeight(24);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    // An action's mark is drawn as its title is (white on the highlight); the others' in the
    // secondary colour. Read from the palette as it paints, so it follows light and dark.
    auto* glyph = new theme::SymbolLabel(
        icon, kind == RowKind::recent ? 11 : 12,
        [kind](const QPalette& palette) {
            switch (kind) {
            case RowKind::highlightedAction:
                return QColor(Qt::white);
            case RowKind::action:
                return palette.color(QPalette::WindowText);
            default:
                return palette.color(QPalette::PlaceholderText);
            }
        },
        button);
    glyph->setFixedWidth(14);
    auto* text = new QLabel(title, button);
    layout->addWidget(glyph);
    layout->addWidget(text);
    layout->addStretch();
    if (!hint.isEmpty()) {
        auto* hintLabel = new QLabel(hint, button);
        hintLabel->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(hintLabel);
    }
    for (QLabel* label : button->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (highlighted) {
        button->setAutoFillBackground(true);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border-radius: 4px; } QLabel { color: white; }")
                .arg(theme::MacDesignTokens::blueFill().name()));
    } else if (destructive) {
        text->setStyleSheet("color: #d03030;");
    }
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { choose(action); });
    m_layout->addWidget(button);
    return button;
}

} // namespace cadrel::app
