/*
 * Lays out the form for a collection and ties it to a CollectionEditor, which holds the values and
 * the saving state while the widgets only show them. Field signals write into the editor and then
 * call refresh(), which derives the icon, the primary button and the error text from it. Store
 * changes rebuild the parent list instead. startSave() hands the editor to a coroutine that shares
 * its ownership, so the save can finish without the sheet, and the sheet is touched afterwards
 * only while its guard says it still exists.
 */
#include "app/sidebar/EditCollectionSheet.h"
#include "app/common/PopupKeyGuard.h"

#include "app/common/CoroutineGuard.h"
#include "core/sync/LocalWrites.h"
#include "theme/DialogReturnKey.h"
#include "theme/LongLineEdit.h"
#include "theme/ThemeBinding.h"

#include "app/sidebar/EmojiIconPicker.h"
#include "core/store/LibraryStore.h"
#include "theme/EmojiFont.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SymbolLabel.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/WholeLineText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace Tokens = theme::MacDesignTokens;
using theme::TextStyles::systemFont;

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = systemFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    label->setFont(font);
    return label;
}

// The line is a one-pixel frame filled with its Window colour, so auto-fill has to be on for the
// bound colour to be seen.
QFrame* hairline(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    theme::ThemeBinding::bindColor(parent, line, QPalette::Window,
                                   [](const QPalette& p) { return Tokens::hairline().resolve(p); });
    return line;
}

} // namespace

// The writes and the sync engine are kept as references and also passed to the save coroutine, so
// both must outlive the sheet and a save that is still running. The store is the one behind the
// writes, so the parent list shows the same data that a save changes.
EditCollectionSheet::EditCollectionSheet(core::LocalWrites& writes, core::SyncEngine& sync,
                                         core::CachedCollectionPtr existing,
                                         std::optional<qint64> defaultParent, QWidget* parent)
    : QDialog(parent), m_store(writes.store()), m_writes(writes), m_sync(sync),
      m_editor(std::make_shared<CollectionEditor>(std::move(existing), defaultParent)) {
    theme::DialogReturnKey::guard(this);
    const bool isNew = m_editor->isNew();
    setWindowTitle(isNew ? QStringLiteral("New Collection") : QStringLiteral("Edit Collection"));
    setFixedWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 16, 10);
    header->setSpacing(6);
    auto* symbol = new theme::SymbolLabel(
        isNew ? QStringLiteral("folder.badge.plus") : QStringLiteral("folder.badge.gearshape"), 14,
        [](const QPalette&) { return Tokens::blue(); }, this);
    symbol->setObjectName(QStringLiteral("headerSymbol"));
    auto* title = new QLabel(windowTitle(), this);
    title->setFont(systemFont(14, QFont::DemiBold));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("close"));
    close->setFixedSize(24, 24);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; "
                                        "background: rgba(142, 142, 147, 15); }"));
    // The tint and the pixel ratio are baked into the icon image, so a palette change cannot
    // recolour it; the callback draws a new one.
    theme::ThemeBinding::bind(this, [this, close] {
        close->setIcon(QIcon(theme::SymbolImage::tinted(theme::SymbolImage::icon(QStringLiteral("xmark")), 11,
                                                        theme::SystemColors::secondaryLabel(palette()),
                                                        devicePixelRatioF())));
    });
    header->addWidget(symbol);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(close);
    layout->addLayout(header);
    layout->addWidget(hairline(this));

    auto* form = new QVBoxLayout;
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(16);
    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(6);
    nameSection->addWidget(caption(QStringLiteral("NAME"), this));
    m_name = new theme::LongLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("Marketing prompts"));
    m_name->setFont(systemFont(13));
    nameSection->addWidget(m_name);
    form->addLayout(nameSection);

    auto* iconSection = new QVBoxLayout;
    iconSection->setSpacing(6);
    iconSection->addWidget(caption(QStringLiteral("ICON"), this));
    m_iconButton = new CollectionIconButton(this);
    iconSection->addWidget(m_iconButton);
    form->addLayout(iconSection);

    auto* parentSection = new QVBoxLayout;
    parentSection->setSpacing(6);
    parentSection->addWidget(caption(QStringLiteral("PARENT"), this));
    m_parent = new QComboBox(this);
    m_parent->setAccessibleName(QStringLiteral("Parent"));
    // Each choice shows its collection's icon before the name.
    m_parent->setFont(theme::EmojiFont::withColorEmoji(m_parent->font()));
    parentSection->addWidget(m_parent);
    m_hint = new QLabel(QStringLiteral("Collections under this one are hidden to prevent cycles."), this);
    m_hint->setFont(systemFont(11));
    parentSection->addWidget(m_hint);
    form->addLayout(parentSection);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    // Plain text keeps an error message that happens to contain markup from being rendered as rich
    // text.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(systemFont(12));
    theme::ThemeBinding::bindColor(this, m_error, QPalette::WindowText, [this](const QPalette& p) {
        return theme::SystemColors::redText(theme::appearanceOf(p));
    });
    m_error->hide();
    form->addWidget(m_error);
    layout->addLayout(form);
    layout->addWidget(hairline(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 10);
    footer->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setFixedHeight(30);
    m_primary = new QPushButton(isNew ? QStringLiteral("Create") : QStringLiteral("Save"), this);
    m_primary->setFixedHeight(30);
    m_primary->setFont(systemFont(13, QFont::DemiBold));
    footer->addWidget(m_cancel);
    footer->addWidget(m_primary);
    layout->addLayout(footer);

    // Escape closes through QDialog::reject; Return alone does nothing, Ctrl+Return saves.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_primary, &QPushButton::clicked, this, &EditCollectionSheet::startSave);
    PopupKeyGuard::install();
    // On macOS Qt::CTRL stands for the Command key. The shortcut does not go through the primary
    // button, so it also fires while that button is disabled; startSave() makes its own checks.
    auto* saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(saveShortcut, &QShortcut::activated, this, &EditCollectionSheet::startSave);
    connect(m_iconButton, &QPushButton::clicked, this, &EditCollectionSheet::toggleIconPicker);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_editor->name = text;
        refresh();
    });
    // The "None" entry is added without item data, so its QVariant is invalid and becomes an empty
    // parent. The other entries carry their collection id, so picking the one with id 42 sets
    // parentId to 42.
    connect(m_parent, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant value = m_parent->itemData(index);
        m_editor->parentId = value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
        refresh();
    });

    // The parent choices follow the store while the sheet is open.
    connect(&m_store, &core::LibraryStore::changed, this, [this](const core::StoreChanges& changes) {
        if (changes.touchesCollections())
            buildParentChoices();
    });
    // The editor is loaded before the widgets are filled, because the name field and the parent
    // list both take their values from it. The closing refresh() is explicit since
    // buildParentChoices() silences the combo box and so triggers none.
    m_editor->load();
    theme::WholeLineText::set(m_name, m_editor->name);
    buildParentChoices();
    refresh();
    m_name->setFocus();
}

// Rebuilds the combo box from the store's current collections and selects the editor's parent
// again by id, not by row, because rows shift when collections come and go.
void EditCollectionSheet::buildParentChoices() {
    const QList<core::CachedCollectionPtr> live = m_store.allCollections();
    const std::optional<qint64> chosen = m_editor->parentId;
    // Without the blocker, clear() would report index -1, whose item data is invalid, and the
    // handler would wipe the editor's parentId. Refilling the list must not count as a choice by
    // the user.
    QSignalBlocker blocker(m_parent);
    m_parent->clear();
    m_parent->addItem(QStringLiteral("— None (top level) —"));
    for (const core::CachedCollectionPtr& collection : m_editor->parentChoices(live))
        m_parent->addItem(CollectionEditor::parentLabel(collection, live),
                          QVariant::fromValue(collection->id()));
    const int index = chosen ? m_parent->findData(QVariant::fromValue(*chosen)) : 0;
    m_parent->setCurrentIndex(index >= 0 ? index : 0);
    // The hint explains missing entries, so it appears only when an existing collection is edited
    // and something is in fact left out of the list.
    m_hint->setVisible(!m_editor->isNew() && !m_editor->excludedParentIDs(live).isEmpty());
}

// Pushes the editor's state into the widgets and reads nothing back from them, so it can be called
// after any change. Code that alters the editor has to call it, as the editor's fields are set
// directly here.
void EditCollectionSheet::refresh() {
    m_iconButton->setEmoji(m_editor->iconValue());
    // A running save disables the button as well, so a second click cannot start another one; the
    // fading below depends on canSave() alone.
    const bool enabled = m_editor->canSave() && !m_editor->isSaving;
    m_primary->setEnabled(enabled);
    if (m_editor->isSaving)
        m_primary->setText(QStringLiteral("Saving…"));
    else
        m_primary->setText(m_editor->isNew() ? QStringLiteral("Create") : QStringLiteral("Save"));
    m_error->setText(m_editor->error.value_or(QString()));
    m_error->setVisible(m_editor->error.has_value());
    // The whole button fades while it cannot save, its text too: on a dark sheet a faded fill
    // alone under white text reads as a button that works.
    const int alpha = m_editor->canSave() ? 255 : 102;
    const QColor blue = Tokens::blue();
    // HexArgb puts the alpha first, a form style sheets accept: an alpha of 102 is 0x66, or 40
    // percent, so the faded text colour becomes #66ffffff.
    m_primary->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 8px; "
                       "padding: 0 14px; }")
            .arg(QColor(255, 255, 255, alpha).name(QColor::HexArgb),
                 QColor(blue.red(), blue.green(), blue.blue(), alpha).name(QColor::HexArgb)));
}

// An empty optional means no icon, which is what the picker's Clear button sends.
void EditCollectionSheet::setIcon(const std::optional<QString>& icon) {
    m_editor->icon = icon;
    refresh();
}

// Opens the picker, or closes the one that is open. m_picker is a QPointer and turns null by
// itself once the closed picker has been destroyed, which lets the next call create a new one.
void EditCollectionSheet::toggleIconPicker() {
    if (m_picker) {
        m_picker->close();
        m_picker->deleteLater();
        return;
    }
    m_picker = new EmojiIconPicker(m_editor->icon, this);
    // The popup flag makes the picker a window of its own that closes on a click outside it,
    // though the sheet remains its parent. Deletion on close covers that way out too, where
    // toggleIconPicker() is not called.
    m_picker->setWindowFlag(Qt::Popup);
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_picker, &EmojiIconPicker::selected, this, &EditCollectionSheet::setIcon);
    connect(m_picker, &EmojiIconPicker::closeRequested, m_picker, &QWidget::close);
    // As a separate window the picker is placed in screen coordinates; the point mapped is the
    // lower left corner of the icon button.
    m_picker->move(m_iconButton->mapToGlobal(QPoint(0, m_iconButton->height())));
    m_picker->show();
}

// Ignores the request when the editor cannot save or is already saving. The coroutine runs up to
// its first suspension before control returns here, and the refresh() then shows the state it has
// reached.
void EditCollectionSheet::startSave() {
    if (!m_editor->canSave() || m_editor->isSaving)
        return;
    runSave(m_editor, m_writes, m_sync, CoroutineGuard<EditCollectionSheet>(this));
    refresh();
}

// Static, with the editor and the guard taken by value, so that they live in the coroutine's frame
// and nothing reaches for a sheet that may be gone. The two references are not kept alive by the
// frame.
QCoro::Task<void> EditCollectionSheet::runSave(std::shared_ptr<CollectionEditor> editor,
                                               core::LocalWrites& writes, core::SyncEngine& sync,
                                               CoroutineGuard<EditCollectionSheet> sheet) {
    co_await editor->save(writes, sync);
    // The user may have closed the sheet, and its owner destroyed it, during the wait. The save is
    // done by then, so only the display work is skipped.
    if (!sheet)
        co_return;
    sheet->refresh();
    // Nothing was stored: the sheet stays open with what the user typed and the reason.
    if (editor->error)
        co_return;
    // A slot connected to saved() may destroy the sheet, hence the second look at the guard before
    // accept().
    emit sheet->saved();
    if (sheet)
        sheet->accept();
}

} // namespace cadrel::app
