/*
 * Runs the AI tools dialog: a header, a row of segments and one pane at a time for the chosen tab.
 * The constructor builds the frame and the first pane; afterwards a click on a segment goes
 * through setTab(), which replaces the pane with a new one from makePane(). m_tab, the checked
 * segment and m_pane have to agree, so tabs are changed through setTab(). The services and the
 * prompt are kept here to be handed to each new pane.
 */
#include "app/ai/AIToolsSheet.h"

#include "app/ai/AIResultViews.h"
#include "app/ai/AIToolStyle.h"
#include "app/ai/DraftPane.h"
#include "app/ai/EnrichPane.h"
#include "app/ai/SuggestPane.h"
#include "app/ai/VariantsPane.h"
#include "theme/DialogReturnKey.h"
#include "theme/Hairline.h"
#include "theme/SymbolImage.h"
#include "theme/TextStyles.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

// Gives the order of the segments. A new tab must be listed here as well as in title(), symbol()
// and makePane(): without a segment, setTab() would use a null button.
constexpr AIToolsSheet::Tab allTabs[] = {AIToolsSheet::Tab::suggest, AIToolsSheet::Tab::draft,
                                         AIToolsSheet::Tab::enrich, AIToolsSheet::Tab::variants};

} // namespace

AIToolsSheet::AIToolsSheet(AIServices services, core::CachedPromptPtr prompt, QWidget* parent,
                           OpenPrompt openPrompt)
    : QDialog(parent), m_services(services), m_prompt(std::move(prompt)),
      m_openPrompt(std::move(openPrompt)) {
    theme::DialogReturnKey::guard(this);
    setWindowTitle(tr("AI Tools"));
    setFixedSize(640, 540);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    outer->addWidget(body);
    // The sheet is set on body, so a pane is styled once the slot's layout has made it a child of
    // body.
    AIToolStyle::follow(this, body);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader(body));
    layout->addWidget(buildTabPicker(body));
    auto* divider = new theme::Hairline(body);
    auto* dividerRow = new QVBoxLayout;
    dividerRow->setContentsMargins(0, 8, 0, 8);
    dividerRow->addWidget(divider);
    layout->addLayout(dividerRow);
    m_paneSlot = new QVBoxLayout;
    m_paneSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_paneSlot, 1);
    // Built for the same m_tab that buildTabPicker() used to check a segment, so the two agree
    // from the start.
    m_pane = makePane(m_tab);
    m_paneSlot->addWidget(m_pane);
}

AIToolsSheet* AIToolsSheet::open(AIServices services, core::CachedPromptPtr prompt, QWidget* parent,
                                 OpenPrompt openPrompt) {
    auto* sheet = new AIToolsSheet(services, std::move(prompt), parent, std::move(openPrompt));
    // The dialog deletes itself once closed, so a caller must not keep the returned pointer beyond
    // that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    return sheet;
}

QString AIToolsSheet::title(Tab tab) {
    switch (tab) {
    case Tab::suggest:
        return tr("Suggest");
    case Tab::draft:
        return tr("Draft");
    case Tab::enrich:
        return tr("Enrich");
    case Tab::variants:
        return tr("Variants");
    }
    return {};
}

QString AIToolsSheet::symbol(Tab tab) {
    switch (tab) {
    case Tab::suggest:
        return QStringLiteral("lightbulb");
    case Tab::draft:
        return QStringLiteral("doc.badge.plus");
    case Tab::enrich:
        return QStringLiteral("wand.and.stars");
    case Tab::variants:
        return QStringLiteral("rectangle.stack");
    }
    return {};
}

QWidget* AIToolsSheet::buildHeader(QWidget* body) {
    auto* header = new QWidget(body);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(
        AIResultViews::plainLabel(tr("AI Tools"), theme::TextStyles::systemFont(17, QFont::Bold), header));
    row->addStretch(1);
    m_close = new QPushButton(tr("Close"), header);
    // reject() ends in the same way as Escape does in a dialog.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_close);
    return header;
}

// A segmented control: one checkable segment per tab, side by side.
QWidget* AIToolsSheet::buildTabPicker(QWidget* body) {
    auto* picker = new QWidget(body);
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    for (Tab tab : allTabs) {
        auto* segment = new QToolButton(picker);
        segment->setObjectName(QStringLiteral("segment"));
        segment->setText(title(tab));
        segment->setIcon(theme::SymbolImage::icon(symbol(tab)));
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        segment->setCheckable(true);
        segment->setChecked(tab == m_tab);
        segment->setAutoRaise(false);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The tab's number serves as the button's id, which lets tabButton() find the segment and
        // the idClicked handler turn the id back into a Tab.
        m_tabs->addButton(segment, int(tab));
        row->addWidget(segment);
    }
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) { setTab(Tab(id)); });
    return picker;
}

QAbstractButton* AIToolsSheet::tabButton(Tab tab) const {
    return m_tabs->button(int(tab));
}

void AIToolsSheet::setTab(Tab tab) {
    // Moves the segment also when the call comes from code. setChecked() does not emit idClicked,
    // so this does not call setTab() again.
    tabButton(tab)->setChecked(true);
    // Choosing the current tab again keeps its pane, with the inputs and results in it; a change
    // of tab discards them.
    if (tab == m_tab)
        return;
    m_tab = tab;
    // The old pane goes at once; a request it started completes without it.
    delete m_pane;
    // The previous pane was deleted directly, not through the event loop, so setTab() must not be
    // called from code running inside a pane.
    m_pane = makePane(tab);
    m_paneSlot->addWidget(m_pane);
}

// Creates the pane with the dialog as its parent; the caller adds it to the slot, whose layout
// then moves it under body.
AIToolPane* AIToolsSheet::makePane(Tab tab) {
    switch (tab) {
    case Tab::draft: {
        auto* pane = new DraftPane(m_services, m_prompt, this);
        // Without a callback the pane gets none, since calling an empty std::function throws.
        if (m_openPrompt) {
            pane->setOpenPrompt([this](qint64 id) {
                // Copied to the stack before close(), which starts the deletion of a sheet made by
                // open(); the call after it then no longer depends on the sheet's member.
                const OpenPrompt openPrompt = m_openPrompt;
                close();
                openPrompt(id);
            });
        }
        return pane;
    }
    case Tab::enrich:
        return new EnrichPane(m_services, m_prompt, this);
    case Tab::variants:
        return new VariantsPane(m_services, m_prompt, this);
    case Tab::suggest:
        // Leaves the switch for the return below, which also gives a value outside the listed tabs
        // a pane.
        break;
    }
    return new SuggestPane(m_services, m_prompt, this);
}

} // namespace cadrel::app
