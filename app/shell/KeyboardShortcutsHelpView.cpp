/*
 * Lays out the shortcut table as a dialog: a fixed header with the title and the Done button, over
 * a scrolling two-column grid with one widget per group. The table is read once in the
 * constructor, so a Quick Panel key recorded while the dialog is open does not show in it.
 */
#include "app/shell/KeyboardShortcutsHelpView.h"

#include "app/shell/KeyboardShortcutsHelpContent.h"
#include "theme/DialogReturnKey.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

// Returns a widget without a parent; the grid it is added to gives it one, and with that an owner.
QWidget* groupWidget(const KeyboardShortcutsHelpContent::Group& group) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = new QLabel(group.title.toUpper());
    QFont titleFont = title->font();
    // The reduced size is used again for the key labels below, so heading and keys scale together
    // with the system font.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 0.85);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(title);
    for (const auto& shortcut : group.shortcuts) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(shortcut.action));
        // The stretch takes up the spare width, pushing the keys to the right edge so that they
        // line up from row to row.
        row->addStretch();
        auto* keys = new QLabel(shortcut.keys);
        // The style sheet selects by this name, so the two strings must stay equal or the rounded
        // background is lost.
        keys->setObjectName("ShortcutKeys");
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(titleFont.pointSizeF());
        keys->setFont(mono);
        keys->setContentsMargins(6, 2, 6, 2);
        keys->setStyleSheet("QLabel#ShortcutKeys { background: rgba(128,128,128,38); border-radius: 4px; }");
        row->addWidget(keys);
        layout->addLayout(row);
    }
    layout->addStretch();
    return widget;
}

} // namespace

KeyboardShortcutsHelpView::KeyboardShortcutsHelpView(const QString& quickPanelKey, QWidget* parent)
    : QDialog(parent) {
    theme::DialogReturnKey::guard(this);
    setObjectName("KeyboardShortcutsHelpView");
    setWindowTitle("Keyboard Shortcuts");
    setMinimumSize(560, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 20, 24, 12);
    auto* title = new QLabel("Keyboard Shortcuts");
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch();
    // Default and auto-default: Return presses it; QDialog maps Escape to reject(), which also closes.
    auto* done = new QPushButton("Done");
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    layout->addLayout(header);

    auto* scroll = new QScrollArea;
    // Lets the content follow the width of the scroll area, so the two columns share it; otherwise
    // it would stay at its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(24, 0, 24, 20);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(20);
    const auto groups = KeyboardShortcutsHelpContent::groups(quickPanelKey);
    // Fills row by row: groups 0 and 1 go to row 0, groups 2 and 3 to row 1. Top alignment keeps a
    // shorter group level with its neighbour's heading.
    for (int i = 0; i < groups.size(); ++i)
        grid->addWidget(groupWidget(groups[i]), i / 2, i % 2, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Stretches the empty row after the last one, so spare height collects at the bottom and not
    // between groups. Four groups give (4 + 1) / 2 = 2, just past rows 0 and 1; rounding up covers
    // an odd count, as five groups give 3.
    grid->setRowStretch(int(groups.size() + 1) / 2, 1);
    // Set only after the content has its layout, as QScrollArea requires; the scroll area then
    // owns the content.
    scroll->setWidget(content);
    layout->addWidget(scroll);
}

} // namespace cadrel::app
