/*
 * Builds the Quick Panel settings. Most controls write straight to AppSettings, but the shortcut
 * belongs to the shell: the recorder's text goes through recordShortcut, which asks the shell to
 * take the chord and then shows whatever chord the shell reports. Stored variable values are
 * cleared directly in the preferences, not through AppSettings.
 */
#include "app/settings/QuickPanelPane.h"

#include "app/settings/AppSettings.h"
#include "app/settings/SettingsShellHooks.h"
#include "app/settings/UserDefaults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace cadrel::app {

namespace {

QString copyBehaviorLabel(CopyBehavior behavior) {
    switch (behavior) {
    case CopyBehavior::copy:
        return QStringLiteral("Copy only");
    case CopyBehavior::copyPaste:
        return QStringLiteral("Copy then paste into front app");
    case CopyBehavior::copyHide:
        return QStringLiteral("Copy then hide app");
    }
    // Reached only by a value outside the enum.
    return {};
}

} // namespace

QuickPanelPane::QuickPanelPane(SettingsServices services, QWidget* parent)
    : SettingsForm(parent), m_services(services) {
    AppSettings& settings = m_services.settings;

    QFormLayout* shortcut = addSection("Global shortcut");
    m_recorder = new QKeySequenceEdit(m_services.shell.quickPanelShortcut(), this);
    connect(m_recorder, &QKeySequenceEdit::editingFinished, this, [this] {
        // One chord: the first of what was typed.
        const QKeySequence typed = m_recorder->keySequence();
        // "Ctrl+K, Ctrl+P" is cut to Ctrl+K. An empty sequence has no first chord, so it is passed
        // on as it is.
        recordShortcut(typed.isEmpty() ? typed : QKeySequence(typed[0]));
    });
    shortcut->addRow("Quick Panel", m_recorder);
    addCaption(shortcut,
               QString::fromUtf8("Default is Ctrl+Shift+Space. The desktop's search may use the same "
                                 "chord \u2014 pick a different one if it conflicts."));

    QFormLayout* behavior = addSection("Behavior");
    auto* group = new QButtonGroup(this);
    for (CopyBehavior value : CopyBehaviors::allCases()) {
        auto* button = new QRadioButton(copyBehaviorLabel(value), this);
        // Exactly the button of the stored behavior starts checked, and this happens before its
        // signal is connected.
        button->setChecked(settings.quickPanelCopyBehavior() == value);
        group->addButton(button);
        m_copyBehaviors.append(button);
        // Uses clicked, not toggled: toggled would also fire for the button being unchecked and
        // store that button's value.
        connect(button, &QRadioButton::clicked, &settings,
                [&settings, value] { settings.setQuickPanelCopyBehavior(value); });
        // The button is already in the list, so a size of 1 means the first row; only that one
        // carries the label.
        behavior->addRow(m_copyBehaviors.size() == 1 ? QStringLiteral("After copy") : QString(), button);
    }

    QFormLayout* variables = addSection("Variables");
    auto* remember = new QCheckBox("Remember filled values per prompt", this);
    remember->setChecked(settings.rememberVarValues());
    connect(remember, &QCheckBox::toggled, &settings, &AppSettings::setRememberVarValues);
    variables->addRow(remember);
    m_clearValues = new QPushButton(QString::fromUtf8("Clear stored values\u2026"), this);
    // Removes the single entry that holds the remembered values of all prompts; the checkbox above
    // keeps its state.
    connect(m_clearValues, &QPushButton::clicked, this,
            [this] { m_services.defaults.remove(QString::fromLatin1(SettingsKeys::varValues)); });
    variables->addRow(m_clearValues);

    QFormLayout* recents = addSection();
    auto* showRecents = new QCheckBox("Show recent prompts when search is empty", this);
    showRecents->setChecked(settings.showRecentsOnEmpty());
    connect(showRecents, &QCheckBox::toggled, &settings, &AppSettings::setShowRecentsOnEmpty);
    recents->addRow(showRecents);
}

// The recorder is a child widget, still alive while this body runs and deleted later by the base
// class, so this is the last place where the connection can be cut in time.
QuickPanelPane::~QuickPanelPane() {
    // A focused recorder says its editing finished as the widgets below this pane go; by then the
    // pane is gone, so nothing may be recorded.
    disconnect(m_recorder, nullptr, this, nullptr);
}

QAbstractButton* QuickPanelPane::copyBehaviorButton(int index) const {
    // Gives null for an index outside the list.
    return m_copyBehaviors.value(index);
}

void QuickPanelPane::recordShortcut(const QKeySequence& chord) {
    // An empty chord is not sent to the shell, so clearing the recorder keeps the current
    // shortcut, which reappears below. The chord already in use is not set again either.
    if (!chord.isEmpty() && chord != m_services.shell.quickPanelShortcut())
        showError(m_services.shell.setQuickPanelShortcut(chord));
    // The recorder shows the one chord in use: not the keys typed after it, nor a refused one.
    const QSignalBlocker blocker(m_recorder);
    m_recorder->setKeySequence(m_services.shell.quickPanelShortcut());
}

} // namespace cadrel::app
