/*
 * Builds the tabbed settings window and keeps it at the size the selected pane needs. One table
 * holds the label, icon and height of each tab; the constructor pairs it by index with the panes
 * it creates. A tab change leads to fitSelectedTab, which looks the height up again and fixes the
 * window's size.
 */
#include "app/settings/SettingsWindow.h"

#include "app/settings/AIModelsPane.h"
#include "app/settings/AboutPane.h"
#include "app/settings/AccountPane.h"
#include "app/settings/AdvancedPane.h"
#include "app/settings/AppearancePane.h"
#include "app/settings/GeneralPane.h"
#include "app/settings/QuickPanelPane.h"
#include "app/settings/SharingPane.h"
#include "app/settings/SyncPane.h"
#include "theme/SymbolImage.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace cadrel::app {

namespace {

struct Tab {
    const char* label;
    const char* symbol;
    int height;
};

constexpr int paneWidth = 520;
// The row index is the tab index. Labels, icons and heights are looked up by it, so a row moved or
// added here needs the same change in the constructor's list of panes.
constexpr std::array<Tab, 9> tabTable{{
    {"General", "gearshape", 440},
    {"Account", "person.circle", 360},
    {"Appearance", "paintpalette", 460},
    {"Quick Panel", "magnifyingglass", 440},
    {"AI Models", "sparkles", 420},
    {"Sync", "arrow.triangle.2.circlepath", 460},
    {"Sharing", "square.and.arrow.up", 320},
    {"Advanced", "wrench.and.screwdriver", 360},
    {"About", "info.circle", 320},
}};

} // namespace

SettingsWindow::SettingsWindow(SettingsServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_tabs(new QTabWidget(this)) {
    setWindowTitle("Settings");
    // Closing deletes the window together with its panes, so it has to be created with new, and a
    // plain pointer to it dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(m_tabs);
    m_tabs->setDocumentMode(true);

    const std::array<QWidget*, 9> panes{
        new GeneralPane(services),    new AccountPane(services),  new AppearancePane(services),
        new QuickPanelPane(services), new AIModelsPane(services), new SyncPane(services),
        new SharingPane(services),    new AdvancedPane(services), new AboutPane(services.shell),
    };
    for (size_t i = 0; i < panes.size(); ++i) {
        m_tabs->addTab(panes[i], theme::SymbolImage::icon(tabTable[i].symbol), tabTable[i].label);
        // Only the selected tab counts toward the window's size.
        panes[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    // Connected once the tabs are in, because adding the first one already changes the current
    // index; the direct call below does the first fit instead.
    connect(m_tabs, &QTabWidget::currentChanged, this, &SettingsWindow::fitSelectedTab);
    fitSelectedTab();
}

QStringList SettingsWindow::tabLabels() {
    QStringList labels;
    for (const Tab& tab : tabTable)
        labels.append(QString::fromLatin1(tab.label));
    return labels;
}

// With no tabs QTabWidget reports index -1, which becomes a huge size_t here; at() then throws
// instead of reading outside the table.
QSize SettingsWindow::paneSize(int tab) {
    return QSize(paneWidth, tabTable.at(size_t(tab)).height);
}

void SettingsWindow::fitSelectedTab() {
    const QSize pane = paneSize(m_tabs->currentIndex());
    const QSize bar = m_tabs->tabBar()->sizeHint();
    // The nine labels need more than a pane's width with this desktop's fonts: the window widens
    // so every tab stays visible instead of scrolling.
    setFixedSize(std::max(pane.width(), bar.width()),
                 pane.height() + bar.height() + layout()->contentsMargins().top());
}

} // namespace cadrel::app
