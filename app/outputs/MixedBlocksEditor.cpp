/*
 * Edits a list of typed content blocks, one card per block. m_blocks is the state that counts; the
 * cards are drawn from it and hold only ids. A change of structure (add, move, remove, a new
 * image) alters m_blocks and then builds all cards again, while typing goes through editDraft,
 * which writes into the draft and leaves the cards alone, so focus and cursor stay. Both ways end
 * in blocksChanged; setBlocks replaces the list without emitting it. As a rebuild deletes the
 * cards at once, controls inside a card that cause one are connected queued.
 */
#include "app/outputs/MixedBlocksEditor.h"

#include "app/outputs/OutputCard.h"
#include "app/outputs/OutputCardPainter.h"
#include "app/outputs/OutputTone.h"
#include "core/output/MixedBlockList.h"
#include "theme/FlowLayout.h"
#include "theme/LongLineEdit.h"
#include "theme/LongTextEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

using OutputCardPainter::gray;
using OutputCardPainter::withAlpha;

using core::MixedBlockDraft;
using BlockType = core::MixedBlockDraft::BlockType;

// Absolute letter spacing adds the same half pixel between letters at whatever font size, where
// percentage spacing would scale with it.
QLabel* caption(const QString& text, QWidget* parent) {
    QFont font = theme::TextStyles::systemFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return OutputTone::label(text, font, theme::SystemColors::tertiaryLabel, parent);
}

// Takes the palette rather than returning a fixed colour, so it has the shape headerButton expects
// for its color argument, like the functions of theme::SystemColors.
QColor removeColor(const QPalette& palette) {
    return withAlpha(theme::SystemColors::red(theme::appearanceOf(palette)), 0.8);
}

// color is a function of the palette, not a colour: the caller passes the function itself and
// leaves the moment of resolving it to OutputTone::symbolIcon.
QToolButton* headerButton(const QString& symbol, const QString& tip, OutputTone::ColorOf color,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(22, 22);
    OutputTone::symbolIcon(button, symbol, 10, color);
    button->setIconSize(QSize(10, 10));
    button->setToolTip(tip);
    return button;
}

// A block's text as stored, a long line cut for display only.
theme::LongTextEdit* textArea(const QString& text, const QString& placeholder, bool monospaced, int minHeight,
                              QWidget* parent) {
    auto* area = new theme::LongTextEdit(parent);
    // The text goes in before the caller connects textChanged, so filling a new card is not taken
    // for an edit and emits no blocksChanged.
    area->setText(text);
    area->setPlaceholderText(placeholder);
    area->setFont(theme::TextStyles::systemFont(13, QFont::Normal, monospaced));
    area->setMinimumHeight(minHeight);
    area->setFrameShape(QFrame::NoFrame);
    // The name serves twice: the style sheet below selects by it, and formatJSON finds the area in
    // its card by it. Renaming it means changing all three places.
    area->setObjectName(QStringLiteral("blockText"));
    // The colours are resolved here into fixed strings, so this area does not follow a change of
    // appearance by itself; it gets new ones when its card is built again.
    area->setStyleSheet(QStringLiteral("QPlainTextEdit#blockText { background: %1; border: 1px solid %2; "
                                       "border-radius: 7px; padding: 4px; }")
                            .arg(gray(0.06).name(QColor::HexArgb),
                                 theme::MacDesignTokens::hairline().resolve(parent).name(QColor::HexArgb)));
    return area;
}

} // namespace

// Only m_cards is emptied and filled later on. The add section below it is made once here and
// outlives each rebuild.
MixedBlocksEditor::MixedBlocksEditor(QWidget* parent) : QWidget(parent), m_cards(new QVBoxLayout) {
    // The cards' outlines and fills are styled for one appearance; a switch draws them again.
    theme::ThemeBinding::bind(this, [this] {
        // With no cards there is nothing to draw again. The call is queued with this as its
        // context, so it runs from the event loop after the theme notification has returned, and
        // is dropped if the editor is gone by then.
        if (m_cards->count() > 0)
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(10);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // m_cards was created without a parent; adding it here hands it to the column, which also
    // gives the cards added later this widget as their parent.
    column->addLayout(m_cards);
    column->addSpacing(4);
    column->addWidget(makeAddSection());
    column->addStretch();
}

// Emits no blocksChanged, so an owner can load a list without hearing its own change back. All
// field widgets are replaced, and with them cursor, selection and focus.
void MixedBlocksEditor::setBlocks(const QList<MixedBlockDraft>& blocks) {
    m_blocks = blocks;
    rebuild();
}

// Adding, moving and removing keep one order: the list, then the cards, then the signal. A slot on
// blocksChanged therefore finds cards that already match the list.
void MixedBlocksEditor::addBlock(BlockType type) {
    core::MixedBlockList::addBlock(m_blocks, type);
    rebuild();
    emit blocksChanged();
}

// offset is -1 from the up button and +1 from the down button. The cards are rebuilt and
// blocksChanged is emitted whether or not the list changed.
void MixedBlocksEditor::moveBlock(qsizetype position, int offset) {
    core::MixedBlockList::moveBlock(m_blocks, position, offset);
    rebuild();
    emit blocksChanged();
}

void MixedBlocksEditor::removeBlock(qsizetype position) {
    core::MixedBlockList::removeBlock(m_blocks, position);
    rebuild();
    emit blocksChanged();
}

// Changes one text without a rebuild, so the card and its Format button survive the call and the
// button can be connected directly, not queued.
void MixedBlocksEditor::formatJSON(qsizetype position) {
    const QString before = position >= 0 && position < m_blocks.size() ? m_blocks[position].text : QString();
    core::MixedBlockList::formatJSON(m_blocks, position);
    // The range is tested before the index is used, which also covers a block that indexOf no
    // longer found. A text that came out as it went in stops here, with no signal from this
    // method.
    if (position < 0 || position >= m_blocks.size() || m_blocks[position].text == before)
        return;
    if (auto* area =
            card(m_blocks[position].id)->findChild<theme::LongTextEdit*>(QStringLiteral("blockText")))
        area->setText(m_blocks[position].text);
    emit blocksChanged();
}

// Finds a card by the blockId property that makeCard sets, not by position. Null when no card
// carries the id.
QWidget* MixedBlocksEditor::card(const QUuid& id) const {
    for (int i = 0; i < m_cards->count(); ++i) {
        QWidget* widget = m_cards->itemAt(i)->widget();
        if (widget && widget->property("blockId").toUuid() == id)
            return widget;
    }
    return nullptr;
}

// The way field edits reach m_blocks. The block is looked up by id at the time of the edit, as it
// may have moved since its card was made; an id no longer in the list is ignored. blocksChanged is
// emitted while the edited field is still inside its own signal, so a directly connected slot must
// not call setBlocks: that would delete the field under it.
void MixedBlocksEditor::editDraft(const QUuid& id, const std::function<void(MixedBlockDraft&)>& edit) {
    const qsizetype position = core::MixedBlockList::indexOf(m_blocks, id);
    if (position < 0)
        return;
    edit(m_blocks[position]);
    emit blocksChanged();
}

void MixedBlocksEditor::rebuild() {
    // takeAt only detaches an item from the layout, so the widget and the item are deleted
    // separately. The widget goes at once, not by deleteLater, so this must not run inside a
    // signal of something in a card.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_blocks.size(); ++i)
        m_cards->addWidget(makeCard(m_blocks.at(i), i));
}

// position is good only for this build: it sets the "Block 1 of 3" text and which arrows work.
// Changes of order or count rebuild all cards, which keeps both right.
QWidget* MixedBlocksEditor::makeCard(const MixedBlockDraft& block, qsizetype position) {
    auto* card = new OutputCard(8, this);
    card->setProperty("blockId", block.id);

    auto* header = new QWidget(card);
    header->setObjectName(QStringLiteral("blockHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the background and the rounded corners off the labels and
    // buttons inside the header.
    header->setStyleSheet(QStringLiteral("#blockHeader { background: %1; border-top-left-radius: 8px; "
                                         "border-top-right-radius: 8px; }")
                              .arg(gray(0.08).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto* chip = OutputTone::label(
        MixedBlockDraft::glyph(block.type) + QStringLiteral("  ") + MixedBlockDraft::label(block.type),
        theme::TextStyles::systemFont(11, QFont::DemiBold), theme::SystemColors::secondaryLabel, header);
    // setStyleSheet replaces the whole sheet, so what the label already had is put in front of the
    // chip's own rules.
    chip->setStyleSheet(chip->styleSheet() +
                        QStringLiteral("background: %1; border-radius: 9px; padding: 3px 7px;")
                            .arg(gray(0.1).name(QColor::HexArgb)));
    row->addWidget(chip);
    row->addWidget(OutputTone::label(tr("Block %1 of %2").arg(position + 1).arg(m_blocks.size()),
                                     theme::TextStyles::systemFont(11), theme::SystemColors::tertiaryLabel,
                                     header));
    row->addStretch();
    const auto secondary = theme::SystemColors::secondaryLabel;
    auto* up = headerButton(QStringLiteral("chevron.up"), tr("Move up"), secondary, header);
    auto* down = headerButton(QStringLiteral("chevron.down"), tr("Move down"), secondary, header);
    auto* remove = headerButton(QStringLiteral("xmark"), tr("Remove block"), removeColor, header);
    up->setObjectName(QStringLiteral("moveUp"));
    down->setObjectName(QStringLiteral("moveDown"));
    remove->setObjectName(QStringLiteral("removeBlock"));
    // With three blocks, position 0 can only go down (0 < 2) and position 2 only up; a single
    // block has both arrows disabled.
    up->setEnabled(position > 0);
    down->setEnabled(position < m_blocks.size() - 1);
    // A copy, because block refers into m_blocks, whose elements can move or vanish while the
    // lambdas below live on.
    const QUuid id = block.id;
    // Buttons find their block by id when pressed, so a card never acts on another block's
    // position. Queued: the card (and the pressed button) is rebuilt by the change.
    connect(
        up, &QToolButton::clicked, this,
        [this, id] { moveBlock(core::MixedBlockList::indexOf(m_blocks, id), -1); }, Qt::QueuedConnection);
    connect(
        down, &QToolButton::clicked, this,
        [this, id] { moveBlock(core::MixedBlockList::indexOf(m_blocks, id), +1); }, Qt::QueuedConnection);
    connect(
        remove, &QToolButton::clicked, this,
        [this, id] { removeBlock(core::MixedBlockList::indexOf(m_blocks, id)); }, Qt::QueuedConnection);
    row->addWidget(up);
    row->addWidget(down);
    row->addWidget(remove);

    auto* divider = new QWidget(card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;")
                               .arg(theme::MacDesignTokens::hairline().resolve(this).name(QColor::HexArgb)));

    auto* fields = new QWidget(card);
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(10, 10, 10, 10);
    fieldsLayout->addWidget(makeFields(block, fields));

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(divider);
    column->addWidget(fields);
    return card;
}

QWidget* MixedBlocksEditor::makeFields(const MixedBlockDraft& block, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    const QUuid id = block.id;
    // Stores the area's whole text in the draft at each change. The id is captured instead of a
    // reference to the draft, so the connection stays valid when the list changes.
    auto bindText = [this, id](theme::LongTextEdit* area) {
        connect(area, &QPlainTextEdit::textChanged, this, [this, id, area] {
            const QString text = area->text();
            editDraft(id, [&](MixedBlockDraft& draft) { draft.text = text; });
        });
        return area;
    };
    const auto tertiary = theme::SystemColors::tertiaryLabel;
    // There is no default: a type without a case here would get a card with an empty box. A new
    // block type needs its fields added here, while its add button comes from allTypes by itself.
    switch (block.type) {
    case BlockType::text:
        stack->addWidget(
            bindText(textArea(block.text, QStringLiteral("Plain-text content\u2026"), false, 110, box)));
        break;
    case BlockType::markdown:
        stack->addWidget(bindText(
            textArea(block.text, QStringLiteral("## Heading\n\nMarkdown text\u2026"), false, 110, box)));
        break;
    case BlockType::code: {
        auto* language = new QLineEdit(block.language, box);
        language->setPlaceholderText(tr("Language (e.g. swift, ts, py)"));
        language->setMaximumWidth(200);
        language->setObjectName(QStringLiteral("language"));
        // textEdited fires for the user's typing only, not for setText, so filling the field from
        // code does not report a change.
        connect(language, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            editDraft(id, [&](MixedBlockDraft& draft) { draft.language = text; });
        });
        stack->addWidget(language);
        stack->addWidget(
            bindText(textArea(block.text, QStringLiteral("// Sample code\u2026"), true, 130, box)));
        break;
    }
    case BlockType::json: {
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* format = new QPushButton(tr("Format"), box);
        format->setFlat(true);
        format->setObjectName(QStringLiteral("format"));
        format->setFont(theme::TextStyles::systemFont(11));
        connect(format, &QPushButton::clicked, this,
                [this, id] { formatJSON(core::MixedBlockList::indexOf(m_blocks, id)); });
        row->addWidget(format);
        stack->addLayout(row);
        stack->addWidget(
            bindText(textArea(block.text, QStringLiteral("{ \"key\": \"value\" }"), true, 130, box)));
        break;
    }
    // The addresses stay one raw text in draft.text; nothing is split or checked here. The two
    // types differ only in the note below the area.
    case BlockType::links:
    case BlockType::grokimagine: {
        stack->addWidget(caption(tr("ONE URL PER LINE"), box));
        stack->addWidget(
            bindText(textArea(block.text, QStringLiteral("https://example.com/\u2026"), true, 110, box)));
        const QString note = block.type == BlockType::links
                                 ? tr("Title and description metadata can be edited from the webapp.")
                                 : tr("Grok Imagine post URLs.");
        stack->addWidget(OutputTone::label(note, theme::TextStyles::systemFont(11), tertiary, box));
        break;
    }
    case BlockType::image: {
        // Each image as an address and a caption; the full image list editor replaces this when
        // uploads arrive.
        stack->addWidget(caption(tr("IMAGES"), box));
        for (const core::ImageDraft& image : block.images) {
            auto* row = new QHBoxLayout;
            auto* url = new theme::LongLineEdit(box);
            url->setText(image.url);
            url->setPlaceholderText(QStringLiteral("https://example.com/image.png"));
            auto* text = new theme::LongLineEdit(box);
            text->setText(image.caption);
            text->setPlaceholderText(tr("Caption"));
            const QUuid imageId = image.id;
            // One handler for both fields of a row: isUrl picks the member to write. The image is
            // found by its own id within the block, so the row does not depend on its index.
            auto edit = [this, id, imageId](bool isUrl, const QString& value) {
                editDraft(id, [&](MixedBlockDraft& draft) {
                    for (core::ImageDraft& d : draft.images) {
                        if (d.id == imageId)
                            (isUrl ? d.url : d.caption) = value;
                    }
                });
            };
            connect(url, &QLineEdit::textEdited, this, [edit](const QString& v) { edit(true, v); });
            connect(text, &QLineEdit::textEdited, this, [edit](const QString& v) { edit(false, v); });
            // The address gets two parts of the row's width and the caption one.
            row->addWidget(url, 2);
            row->addWidget(text, 1);
            stack->addLayout(row);
        }
        auto* add = new QPushButton(tr("Add Image"), box);
        add->setObjectName(QStringLiteral("addImage"));
        connect(
            add, &QPushButton::clicked, this,
            [this, id] {
                // editDraft has already emitted blocksChanged when the rebuild makes the new row.
                // The rebuild deletes this button too, hence the queued connection.
                editDraft(id, [](MixedBlockDraft& draft) { draft.images.append(core::ImageDraft{}); });
                rebuild();
            },
            Qt::QueuedConnection);
        stack->addWidget(add, 0, Qt::AlignLeft);
        break;
    }
    }
    return box;
}

QWidget* MixedBlocksEditor::makeAddSection() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption(tr("ADD A BLOCK"), section));
    // The buttons wrap onto more rows in a narrow column instead of widening it.
    auto* buttons = new QWidget(section);
    auto* row = new theme::FlowLayout(buttons, 6);
    const QColor blue = theme::MacDesignTokens::blue();
    for (BlockType type : MixedBlockDraft::allTypes()) {
        auto* button = new QPushButton(
            MixedBlockDraft::glyph(type) + QStringLiteral(" ") + MixedBlockDraft::label(type), buttons);
        button->setObjectName(QStringLiteral("add-") + MixedBlockDraft::rawValue(type));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(theme::TextStyles::systemFont(11, QFont::Medium));
        // HexArgb keeps the alpha of the fill and the border; plain name() gives only the RGB
        // part, enough for the opaque text but turning the 0.08 fill solid.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                             "border-radius: 7px; padding: 5px 9px; }")
                                  .arg(blue.name(), withAlpha(blue, 0.08).name(QColor::HexArgb),
                                       withAlpha(blue, 0.2).name(QColor::HexArgb)));
        // Connected directly: these buttons lie outside m_cards, so the rebuild in addBlock does
        // not delete the one being pressed.
        connect(button, &QPushButton::clicked, this, [this, type] { addBlock(type); });
        row->addWidget(button);
    }
    column->addWidget(buttons);
    return section;
}

} // namespace cadrel::app
