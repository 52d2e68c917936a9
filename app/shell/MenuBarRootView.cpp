#include "app/shell/MenuBarRootView.h"

#include "app/shell/MenuBarRootModel.h"
#include "app/shell/StatusDot.h"
#include "theme/BrandLogo.h"
#include "theme/Hairline.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"

#include <QApplication>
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

void MenuBarRootView::refresh() {
    if (isVisible())
        rebuild();
    else
        m_stale = true;
}

void MenuBarRootView::rebuild() {
    m_stale = false;
    clear(m_layout);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 6);
    headerLayout->setSpacing(1);
    auto* title = new QLabel("Cadrel", header);
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(new theme::BrandLogo(18, header));
    titleRow->addWidget(title);
    titleRow->addStretch();
    m_status = new QLabel(m_model->statusText(), header);
    m_status->setObjectName("MenuBarStatus");
    m_status->setTextFormat(Qt::PlainText);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(5);
    statusRow->addWidget(new StatusDot(theme::MacDesignTokens::green(), header), 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1);
    headerLayout->addLayout(titleRow);
    headerLayout->addLayout(statusRow);
    m_layout->addWidget(header);
    addDivider();

    addRow("magnifyingglass", "Open Quick Panel", m_model->quickPanelHint(), true, false,
           [this] { m_model->openSpotlight(); });
    addRow("rectangle.lefthalf.inset.filled", "Show Library", "Ctrl+Shift+L", false, false,
           [this] { m_model->showLibrary(); });
    addRow("plus", "New Prompt", "Ctrl+N", false, false, [this] { m_model->newPrompt(); });

    const auto recents = m_model->recentPrompts();
    if (!recents.isEmpty()) {
        addDivider();
        addSectionTitle("Recent prompts");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const MenuBarTexts::Prompt& prompt : recents) {
            const qint64 id = prompt.id;
            QWidget* row = addRow(
                core::OutputTypes::sfSymbol(prompt.outputType), MenuBarTexts::recentTitle(prompt.title),
                MenuBarTexts::relativeTime(MenuBarTexts::ageDate(prompt), now), false, false,
                [this, id] { m_model->openOrCopy(id, QApplication::keyboardModifiers() & Qt::AltModifier); });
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
        auto* button = new QPushButton(theme::SymbolImage::icon(option.icon), option.label, picker);
        button->setCheckable(true);
        button->setChecked(m_model->appearanceMode() == option.mode);
        button->setFlat(true);
        button->setFixedHeight(26);
        const AppearanceMode mode = option.mode;
        connect(button, &QPushButton::clicked, this,
                [this, mode] { choose([this, mode] { m_model->setAppearanceMode(mode); }); });
        pickerLayout->addWidget(button, 1);
    }
    m_layout->addWidget(picker);
    addDivider();

    addRow("gearshape", QString::fromUtf8("Preferences\u2026"), "Ctrl+,", false, false,
           [this] { m_model->openPreferences(); });
    addRow("info.circle", "About Cadrel", {}, false, false, [this] { m_model->showAbout(); });
    addRow("xmark", "Quit Cadrel", "Ctrl+Q", false, true, [this] { m_model->quit(); });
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

QWidget* MenuBarRootView::addRow(const QString& icon, const QString& title, const QString& hint,
                                 bool highlighted, bool destructive, std::function<void()> action) {
    auto* button = new QPushButton(this);
    button->setObjectName(title);
    button->setFlat(true);
    button->setFixedHeight(24);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    auto* glyph = new QLabel(button);
    glyph->setPixmap(theme::SymbolImage::icon(icon).pixmap(12, 12));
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
