/*
 * Shows one stitch and turns the user's actions into model requests or clipboard text. A change of
 * title, separator or chain leaves m_stitch as it is: the request goes out through m_model.start,
 * and setStitch later brings the new stitch, which showStitch draws. Typed variable values live in
 * m_values alone and are applied to the previews and to copied text. Callbacks that can outlast
 * the view hold a QPointer to it or use it as their timer's context. The model's write failure is
 * shared between stitches, so showFailure picks out the one with this stitch's id.
 */
#include "app/stitches/StitchDetail.h"
#include "app/common/PopupKeyGuard.h"

#include "app/common/PromptCopier.h"
#include "app/common/ViewShortcut.h"
#include "app/stitches/StitchChainEdits.h"
#include "app/stitches/StitchChainSection.h"
#include "app/stitches/StitchDeleteConfirmModal.h"
#include "app/stitches/StitchIconTile.h"
#include "app/stitches/StitchPromptPicker.h"
#include "app/stitches/StitchSeparatorModal.h"
#include "app/stitches/StitchStyle.h"
#include "app/stitches/StitchTexts.h"
#include "app/stitches/StitchTitleButton.h"
#include "app/stitches/StitchVariablesCard.h"
#include "app/stitches/StitchesModel.h"
#include "core/api/APIClient.h"
#include "core/models/PromptParsing.h"
#include "core/models/TextRules.h"
#include "theme/LongLineEdit.h"
#include "theme/SymbolImage.h"
#include "theme/WholeLineText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

// The rename's outcome reaches the view only while it exists.
QCoro::Task<> renameTask(QPointer<StitchDetail> view, QPointer<StitchesModel> model, core::APIClient* api,
                         qint64 id, QString title, std::function<void(bool)> done) {
    // The model is held weakly too. If it is gone before the request is made, the task ends
    // without calling done.
    if (!model)
        co_return;
    const bool ok = co_await model->update(*api, id, title, std::nullopt);
    // This check has to come after the co_await, because the view can be destroyed while the
    // request is pending. The done callback uses the view without a check of its own and relies on
    // this one.
    if (view)
        done(ok);
}

} // namespace

StitchDetail::StitchDetail(const StitchesServices& services, StitchesModel& model, const core::Stitch& stitch,
                           QWidget* parent)
    : QWidget(parent), m_services(services), m_model(model), m_stitch(stitch) {
    setObjectName(QStringLiteral("StitchDetail"));
    QVBoxLayout* layout = StitchStyle::styledBody(this, QStringLiteral("raised"));
    QWidget* body = layout->parentWidget();

    auto* header = new QWidget(body);
    header->setObjectName(QStringLiteral("surface"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 16, 24, 16);
    headerRow->setSpacing(12);
    headerRow->addWidget(new StitchIconTile(48, 12, header), 0, Qt::AlignTop);
    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_titleButton = new StitchTitleButton(header);
    m_titleButton->setObjectName(QStringLiteral("titleButton"));
    m_titleButton->setCursor(Qt::IBeamCursor);
    connect(m_titleButton, &QPushButton::clicked, this, &StitchDetail::startTitleEdit);
    titleRow->addWidget(m_titleButton);
    m_titleField = new theme::LongLineEdit(header);
    m_titleField->setObjectName(QStringLiteral("titleField"));
    m_titleField->setPlaceholderText(QStringLiteral("Stitch title"));
    // QLineEdit has no signal for Escape, so eventFilter catches it to cancel the rename.
    m_titleField->installEventFilter(this);
    connect(m_titleField, &QLineEdit::returnPressed, this, &StitchDetail::commitTitle);
    titleRow->addWidget(m_titleField, 1);
    m_saved = StitchStyle::plainLabel(QStringLiteral("\u2713 Saved"), QStringLiteral("savedBadge"), header);
    m_saved->hide();
    titleRow->addWidget(m_saved);
    // Only the title takes the room beside it: while renaming, the field gets all of it.
    titleRow->addStretch(0);
    titleColumn->addLayout(titleRow);
    m_stats = StitchStyle::plainLabel(QString(), QStringLiteral("tertiary"), header);
    // A narrow column wraps the counts rather than cutting them.
    m_stats->setWordWrap(true);
    titleColumn->addWidget(m_stats);
    m_failure = StitchStyle::plainLabel(QString(), QStringLiteral("failure"), header);
    m_failure->setWordWrap(true);
    m_failure->hide();
    titleColumn->addWidget(m_failure);
    headerRow->addLayout(titleColumn, 1);

    m_actions = new QToolButton(header);
    m_actions->setObjectName(QStringLiteral("menu"));
    m_actions->setText(QStringLiteral("\u2026"));
    m_actions->setToolTip(QStringLiteral("More actions"));
    m_actions->setFixedSize(32, 32);
    m_actions->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_actions);
    menu->addAction(theme::SymbolImage::icon(QStringLiteral("pencil")), QStringLiteral("Rename"), this,
                    &StitchDetail::startTitleEdit);
    menu->addAction(theme::SymbolImage::icon(QStringLiteral("arrow.left.and.right")),
                    QStringLiteral("Edit separator"), this, &StitchDetail::openSeparator);
    menu->addSeparator();
    menu->addAction(theme::SymbolImage::icon(QStringLiteral("trash")), QStringLiteral("Delete stitch"), this,
                    &StitchDetail::openDelete);
    m_actions->setMenu(menu);
    headerRow->addWidget(m_actions, 0, Qt::AlignTop);
    layout->addWidget(header);
    layout->addWidget(StitchStyle::rule(body));

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* scrollBody = new QWidget(scroll);
    auto* centring = new QHBoxLayout(scrollBody);
    centring->setContentsMargins(24, 18, 24, 18);
    auto* column = new QWidget(scrollBody);
    column->setMaximumWidth(640);
    m_scrollColumn = new QVBoxLayout(column);
    m_scrollColumn->setContentsMargins(0, 0, 0, 0);
    m_scrollColumn->setSpacing(18);
    m_chain = new StitchChainSection(column);
    m_scrollColumn->addWidget(m_chain);
    m_scrollColumn->addStretch(1);
    // With no horizontal alignment given, the column fills a narrow view and is centred in a wide
    // one. In a 1000 wide body the margins leave 952, the column stops at 640, and 156 stays free
    // on each side.
    centring->addWidget(column, 1, Qt::AlignTop);
    scroll->setWidget(scrollBody);
    layout->addWidget(scroll, 1);
    layout->addWidget(StitchStyle::rule(body));

    auto* footer = new QWidget(body);
    footer->setObjectName(QStringLiteral("surface"));
    footer->setAttribute(Qt::WA_StyledBackground);
    auto* footerRow = new QVBoxLayout(footer);
    footerRow->setContentsMargins(24, 12, 24, 12);
    m_copyButton = new QPushButton(footer);
    m_copyButton->setObjectName(QStringLiteral("copyChain"));
    connect(m_copyButton, &QPushButton::clicked, this, &StitchDetail::copyStitchedChain);
    footerRow->addWidget(m_copyButton);
    layout->addWidget(footer);

    PopupKeyGuard::install();
    // Qt tells the main Return key from the keypad's Enter, so both sequences are listed.
    auto* copyKeys =
        new ViewShortcut({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}, this);
    connect(copyKeys, &ViewShortcut::activated, this, &StitchDetail::copyStitchedChain);

    connect(m_chain, &StitchChainSection::addRequested, this, &StitchDetail::openPicker);
    connect(m_chain, &StitchChainSection::moveRequested, this, &StitchDetail::move);
    connect(m_chain, &StitchChainSection::removeRequested, this, &StitchDetail::remove);
    connect(m_chain, &StitchChainSection::copyRequested, this, &StitchDetail::copyPrompt);
    connect(&m_model, &StitchesModel::writeFailureChanged, this, &StitchDetail::showFailure);
    showStitch();
    // The model may already hold a failure for this stitch from before the view existed, and the
    // signal would not report it again.
    showFailure();
}

void StitchDetail::showFailure() {
    const auto& failure = m_model.writeFailure();
    const bool mine = failure && failure->stitchId == m_stitch.id;
    m_failure->setText(mine ? failure->text : QString());
    m_failure->setVisible(mine);
}

void StitchDetail::setStitch(const core::Stitch& stitch) {
    // Compared before m_stitch is overwritten. Values are keyed by variable name, so keeping them
    // for another stitch would fill in any variable that happens to share a name.
    const bool otherStitch = stitch.id != m_stitch.id;
    m_stitch = stitch;
    if (otherStitch) {
        m_titleEdit = false;
        m_saved->hide();
        m_values.clear();
    }
    showStitch();
    showFailure();
}

void StitchDetail::showStitch() {
    // Everything is redrawn from stored state, including the copy flashes in m_copied and
    // m_copiedPromptIdx, so a stitch that arrives during a flash does not cut it short.
    m_stats->setText(StitchTexts::statsLine(m_stitch));
    showTitle();
    rebuildCard();
    m_chain->showChain(m_stitch.prompts, m_values);
    m_chain->showCopied(m_copiedPromptIdx);
    const bool hasMembers = !m_stitch.prompts.isEmpty();
    m_copyButton->setEnabled(hasMembers);
    m_copyButton->setText(m_copied ? QStringLiteral("\u2714  Copied")
                                   : QStringLiteral("\u2398  Copy stitched chain"));
}

void StitchDetail::rebuildCard() {
    const QStringList names = m_stitch.sharedVariables();
    // The same names in the same order keep the existing card, so a reload does not destroy the
    // widget the user may be typing in.
    if (m_card && m_card->names() == names) {
        m_card->showValues(m_values);
        return;
    }
    if (m_card) {
        // deleteLater takes effect only once control is back in the event loop. Hiding the old
        // card now keeps it from showing beside its replacement, and clearing m_card matters
        // because the next step may return without making a new one.
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
    }
    if (names.isEmpty())
        return;
    m_card = new StitchVariablesCard(names, m_values, m_chain->parentWidget());
    connect(m_card, &StitchVariablesCard::valueEdited, this, &StitchDetail::setValue);
    // The card goes in at index 0, above the chain and the trailing stretch.
    m_scrollColumn->insertWidget(0, m_card);
}

void StitchDetail::setValue(const QString& name, const QString& value) {
    // A value stays local to the view and no request is sent. An entry remains even if its
    // variable leaves the chain, and is used again if the variable returns while this stitch is
    // shown.
    m_values.insert(name, value);
    if (m_card)
        m_card->showValues(m_values);
    m_chain->showValues(m_values);
}

QPushButton* StitchDetail::titleButton() const {
    // Defined here because the header only forward declares StitchTitleButton, and converting it
    // to QPushButton needs the full type.
    return m_titleButton;
}

void StitchDetail::showTitle() {
    m_titleButton->setTitle(StitchTexts::stitchTitle(m_stitch.title));
    // Exactly one of the button and the field is meant to be visible, chosen by m_titleEdit. The
    // field is disabled while a save is running, so the text cannot drift from what was sent.
    m_titleButton->setVisible(!m_titleEdit);
    m_titleField->setVisible(m_titleEdit);
    m_titleField->setEnabled(!m_titleSaving);
}

void StitchDetail::startTitleEdit() {
    theme::WholeLineText::set(m_titleField, m_stitch.title);
    m_titleEdit = true;
    showTitle();
    m_titleField->setFocus();
    m_titleField->selectAll();
}

void StitchDetail::cancelTitleEdit() {
    m_titleEdit = false;
    showTitle();
    // Cancelling a refused rename gives up the typed title: its message goes with it.
    if (const auto& failure = m_model.writeFailure(); failure && failure->stitchId == m_stitch.id)
        m_model.clearWriteFailure();
}

void StitchDetail::commitTitle() {
    // Return can arrive again while a save is pending, and this test keeps one rename from being
    // sent twice.
    if (!m_titleEdit || m_titleSaving)
        return;
    const QString title = core::TextRules::trimHorizontal(m_titleField->text());
    // An empty or unchanged title counts as giving up, with no request. If the title is "Release"
    // and the user types "Release" with spaces after it, the trimmed text is equal and editing
    // simply ends.
    if (title.isEmpty() || title == m_stitch.title) {
        cancelTitleEdit();
        return;
    }
    m_titleSaving = true;
    // The field takes the trimmed text, so a refused rename leaves on screen exactly what was
    // sent.
    theme::WholeLineText::set(m_titleField, title);
    showTitle();
    QPointer<StitchDetail> self(this);
    // The callback dereferences self directly, which holds because renameTask calls it only while
    // the view exists.
    m_model.start(renameTask(self, &m_model, &m_services.api, m_stitch.id, title, [self](bool ok) {
        self->m_titleSaving = false;
        if (!ok) {
            // Refused: the typed title stays in the field, under the service's message, until the
            // user tries again (Return) or gives up (Escape).
            self->showTitle();
            // Disabling the field for the save took its focus away. showTitle has to enable it
            // again first, since a disabled widget does not accept focus.
            self->m_titleField->setFocus();
            return;
        }
        self->m_titleEdit = false;
        // The button's text comes from m_stitch, which only setStitch replaces; the sent title is
        // not copied in here.
        self->showTitle();
        self->m_saved->show();
        // With the view as context, the timer's callback is dropped if the view is destroyed
        // within the two seconds.
        QTimer::singleShot(2000, self, [self] { self->m_saved->hide(); });
    }));
}

void StitchDetail::openSeparator() {
    QPointer<StitchDetail> self(this);
    StitchSeparatorModal::present(
        m_stitch.separator,
        [self](const QString& separator) {
            if (self)
                self->saveSeparator(separator);
        },
        this);
}

void StitchDetail::saveSeparator(const QString& separator) {
    // Sent even when unchanged; nothing on screen waits for it.
    m_model.start(
        [](QPointer<StitchesModel> model, core::APIClient* api, qint64 id, QString text) -> QCoro::Task<> {
            // The coroutine takes everything as parameters and captures nothing. Parameters are
            // copied into its frame, while the lambda object is a temporary that is gone once this
            // statement ends, so captures would dangle after a suspension.
            if (model)
                co_await model->update(*api, id, std::nullopt, text);
        }(&m_model, &m_services.api, m_stitch.id, separator));
}

void StitchDetail::openDelete() {
    QPointer<StitchDetail> self(this);
    StitchDeleteConfirmModal::present(
        [self] {
            if (self)
                self->deleteStitch();
        },
        this);
}

void StitchDetail::deleteStitch() {
    m_model.start(m_model.remove(m_services.api, m_stitch.id));
}

void StitchDetail::copyStitchedChain() {
    if (m_stitch.prompts.isEmpty())
        return;
    // The text is built from the stitch and the typed values at the moment of the click, so later
    // typing does not alter what was copied.
    QGuiApplication::clipboard()->setText(m_stitch.substituted(m_values));
    // The client ignores its failures; the count shown changes only when the stitch is reloaded.
    m_services.api.trackStitchCopy(m_stitch.id);
    // The flag is kept besides the button text because showStitch sets that text again on each
    // reload and needs to know whether the flash is still on.
    m_copied = true;
    m_copyButton->setText(QStringLiteral("\u2714  Copied"));
    QPointer<StitchDetail> self(this);
    QTimer::singleShot(1500, this, [self] {
        self->m_copied = false;
        self->m_copyButton->setText(QStringLiteral("\u2398  Copy stitched chain"));
    });
}

void StitchDetail::openPicker() {
    // The picker is told which prompts are already in the chain.
    QSet<qint64> included;
    for (const core::StitchPromptPreview& member : m_stitch.prompts)
        included.insert(member.id);
    QPointer<StitchDetail> self(this);
    StitchPromptPicker::present(
        m_services.index, included, QStringLiteral("Add prompts to chain"), &StitchTexts::addPromptsLabel,
        [self](const QList<qint64>& ids) {
            if (self)
                self->addPrompts(ids);
        },
        this);
}

QList<qint64> StitchDetail::chainIds() const {
    // The ids are in chain order, so a row's index is also its position in this list; move and
    // remove depend on that.
    QList<qint64> ids;
    for (const core::StitchPromptPreview& member : m_stitch.prompts)
        ids.append(member.id);
    return ids;
}

void StitchDetail::applyChain(const QList<qint64>& order) {
    // The complete new order is sent, not the single step. The rows stay as they are until
    // setStitch delivers the result.
    m_model.start(m_model.setPrompts(m_services.api, m_stitch.id, order));
}

void StitchDetail::addPrompts(const QList<qint64>& ids) {
    // An empty optional means there is nothing to change, and no request is made. The same holds
    // for move and remove.
    if (const auto order = StitchChainEdits::added(chainIds(), ids))
        applyChain(*order);
}

void StitchDetail::move(qsizetype index, int step) {
    if (const auto order = StitchChainEdits::moved(chainIds(), index, step))
        applyChain(*order);
}

void StitchDetail::remove(qsizetype index) {
    if (const auto order = StitchChainEdits::removed(chainIds(), index))
        applyChain(*order);
}

void StitchDetail::copyPrompt(qsizetype index) {
    // The index comes from outside, and the chain may be shorter than the caller assumed, so it is
    // checked before use.
    if (index < 0 || index >= m_stitch.prompts.size())
        return;
    const core::StitchPromptPreview& member = m_stitch.prompts[index];
    m_services.copier.copyText(member.id, core::PromptParsing::substitute(member.promptText, m_values),
                               CopyOptions{.recordUse = false, .reportCopy = true});
    m_copiedPromptIdx = index;
    m_chain->showCopied(m_copiedPromptIdx);
    QPointer<StitchDetail> self(this);
    QTimer::singleShot(1200, this, [self, index] {
        // A timer clears only its own flash. Copy row 0, then row 2 half a second later: the first
        // timer fires at 1.2 s, finds 2 and leaves it, and the second clears it at 1.7 s.
        if (self->m_copiedPromptIdx == index) {
            self->m_copiedPromptIdx.reset();
            self->m_chain->showCopied(std::nullopt);
        }
    });
}

bool StitchDetail::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_titleField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelTitleEdit();
        // Returning true consumes the key, so Escape ends the rename without also reaching the
        // field or a parent that would react to it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cadrel::app
