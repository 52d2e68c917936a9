/*
 * Turns key presses, clicks and typed text into changes of the panel's state and into signals for
 * others to act on. Results are built on demand by the ranker and cached in m_sections; a changed
 * query, library or sign-in state drops the cache, and the next reader rebuilds it. The selection
 * is held as an item id, not a position, so it survives a rebuild while the item is still listed.
 * Copying from the list and from the fill form end in the same delayed dismissal.
 */
#include "app/quickpanel/QuickPanelModel.h"

#include "app/common/AppNotifications.h"
#include "app/common/PromptCopier.h"
#include "app/quickpanel/QuickPanelLibrary.h"

#include <QDateTime>
#include <QTimer>

namespace cadrel::app {

using namespace QuickPanelSearch;

QuickPanelModel::QuickPanelModel(QuickPanelLibrary& library, PromptCopier& copier, QObject* parent)
    : QObject(parent), m_library(library), m_copier(copier) {
    // Drops the results without asking for a redraw: a read before the throttled changed() already
    // sees the new library.
    connect(&m_library, &QuickPanelLibrary::stale, this, [this] { m_sections.reset(); });
    connect(&m_library, &QuickPanelLibrary::changed, this, [this] {
        invalidate();
        // A prompt shown in the fill form that was deleted or archived meanwhile ends fill mode.
        if (m_fillPromptID && !m_library.prompt(*m_fillPromptID))
            setFillPromptID(std::nullopt);
    });
}

void QuickPanelModel::invalidate() {
    m_sections.reset();
    emit changed();
}

const QList<Section>& QuickPanelModel::sections() {
    if (!m_sections) {
        const QSet<ActionID> actions = m_signedIn ? allActionSet() : QSet<ActionID>();
        m_sections = m_ranker.sections(m_query, m_library.rankerInput(), actions, promptLimit,
                                       QDateTime::currentMSecsSinceEpoch());
    }
    return *m_sections;
}

std::optional<Item> QuickPanelModel::selectedItem() {
    if (!m_selectedItemID)
        return std::nullopt;
    for (const Section& section : sections()) {
        for (const Item& item : section.items) {
            if (item.id() == *m_selectedItemID)
                return item;
        }
    }
    return std::nullopt;
}

int QuickPanelModel::panelHeight() {
    if (m_fillPromptID)
        return fillModeHeight;
    qsizetype count = 0;
    for (const Section& section : sections())
        count += section.items.size();
    // An empty list counts as one row. Three results give 92 + 64 * 3 = 284, none gives 156, and
    // from seven on the height stays at 540.
    return int(std::min<qsizetype>(92 + 64 * std::max<qsizetype>(count, 1), tallestSearchHeight));
}

// Goes from the widest cause to the narrowest: being signed out outranks the rest, and noMatches
// is reported only when the library has prompts but no section came back, actions included.
QuickPanelModel::Message QuickPanelModel::message() {
    if (!m_signedIn)
        return Message::signIn;
    if (m_library.prompts().isEmpty())
        return m_pulling ? Message::loading : Message::emptyLibrary;
    if (sections().isEmpty())
        return Message::noMatches;
    return Message::none;
}

QString QuickPanelModel::indexedText() {
    return QStringLiteral("%1 prompts indexed").arg(m_library.prompts().size());
}

void QuickPanelModel::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    // Must come before selectFirst(), which reads sections() and would otherwise pick from the old
    // query's results.
    m_sections.reset();
    selectFirst();
    emit changed();
}

// Emits nothing itself, so its callers send changed() afterwards.
void QuickPanelModel::selectFirst() {
    const auto flat = flatten(sections());
    m_selectedItemID = flat.isEmpty() ? std::nullopt : std::optional<QString>(flat.first().second.id());
}

void QuickPanelModel::setSelectedItemID(std::optional<QString> id) {
    if (id == m_selectedItemID)
        return;
    m_selectedItemID = std::move(id);
    emit changed();
}

void QuickPanelModel::setSignedIn(bool signedIn) {
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    if (!signedIn) {
        // What the last person searched for and picked is not shown to whoever signs in next.
        m_query.clear();
        m_selectedItemID.reset();
        m_copiedID.reset();
        m_ranker.forget();
        setFillPromptID(std::nullopt);
    }
    invalidate();
}

void QuickPanelModel::setPulling(bool pulling) {
    if (pulling == m_pulling)
        return;
    m_pulling = pulling;
    emit changed();
}

// Signed out, the results of whoever used the library before are hidden behind the sign-in
// message; nothing may select, copy or open them.
void QuickPanelModel::moveSelection(int step) {
    if (!m_signedIn)
        return;
    const auto flat = flatten(sections());
    if (flat.isEmpty())
        return;
    qsizetype current = 0;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        if (m_selectedItemID && flat[i].second.id() == *m_selectedItemID) {
            current = i;
            break;
        }
    }
    // Stops at both ends instead of wrapping: with five results, a step of 1 from place 4 stays at
    // 4. When the selection is not in the list the step counts from place 0, so a step of 1 lands
    // on the second result.
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, flat.size() - 1);
    setSelectedItemID(flat[next].second.id());
}

void QuickPanelModel::activateSelection(Qt::KeyboardModifiers modifiers) {
    if (!m_signedIn)
        return;
    const auto item = selectedItem();
    if (!item)
        return;
    if (const auto* p = item->asPrompt()) {
        const auto prompt = m_library.prompt(p->id);
        if (!prompt)
            return;
        // Control is tested first, so it asks for the main window even for a prompt with
        // variables, which would otherwise open the fill form.
        if (modifiers & Qt::ControlModifier)
            emit openInMainRequested(p->id);
        else if (prompt->hasVariables())
            setFillPromptID(p->id);
        else
            copy(p->id);
    } else if (item->asCollection()) {
        emit openActionRequested(ActionID::openLibrary);
    } else if (const auto* t = item->asTag()) {
        // Picking the tag "work" replaces the whole query with "#work " and selects the first
        // result of that search; no dismissal is requested.
        setQuery(QStringLiteral("#") + t->name + QLatin1Char(' '));
    } else if (const auto* a = item->asAction()) {
        emit openActionRequested(a->id);
    }
}

void QuickPanelModel::fillSelection() {
    if (!m_signedIn)
        return;
    const auto item = selectedItem();
    if (!item || !item->asPrompt())
        return;
    const auto prompt = m_library.prompt(item->asPrompt()->id);
    if (prompt && prompt->hasVariables())
        setFillPromptID(prompt->id());
}

void QuickPanelModel::handleEscape() {
    if (!m_query.isEmpty())
        setQuery(QString());
    else
        emit dismissRequested();
}

bool QuickPanelModel::runActionShortcut(const QKeySequence& chord) {
    if (!m_signedIn || chord.isEmpty())
        return false;
    for (ActionID action : allActions()) {
        const QString& shown = actionInfo().value(action).shortcut;
        if (!shown.isEmpty() && QKeySequence::fromString(shown, QKeySequence::PortableText) == chord) {
            emit openActionRequested(action);
            return true;
        }
    }
    return false;
}

bool QuickPanelModel::activateResultAt(int place) {
    if (!m_signedIn || place < 1)
        return false;
    const auto flat = flatten(sections());
    if (place > flat.size())
        return false;
    // Places count from 1, so place 1 is flat[0]. No modifier is passed on, since
    // activateSelection() would take Control as a wish to open a prompt in the main window instead
    // of copying it.
    click(flat[place - 1].second.id(), Qt::NoModifier);
    return true;
}

void QuickPanelModel::click(const QString& itemID, Qt::KeyboardModifiers modifiers) {
    if (!m_signedIn)
        return;
    setSelectedItemID(itemID);
    activateSelection(modifiers);
}

void QuickPanelModel::copy(qint64 promptId) {
    const auto prompt = m_library.prompt(promptId);
    if (!prompt)
        return;
    m_copier.copy(prompt);
    dismissAfterCopy(promptId, false);
}

// Bound to this model: a panel torn down meanwhile receives nothing.
void QuickPanelModel::dismissAfterCopy(qint64 promptId, bool leaveFillMode) {
    setCopiedID(promptId);
    // The mark stays up for dismissDelayMs before anything closes. Dismissal is requested before
    // fill mode ends, so the switch back to the search follows that request.
    QTimer::singleShot(dismissDelayMs, this, [this, leaveFillMode] {
        emit dismissAndRestoreFocusRequested();
        if (leaveFillMode)
            setFillPromptID(std::nullopt);
        setCopiedID(std::nullopt);
    });
}

void QuickPanelModel::setCopiedID(std::optional<qint64> id) {
    if (id == m_copiedID)
        return;
    m_copiedID = id;
    emit changed();
}

// Setting the same id again does nothing, so modeChanged() comes only with a real switch; going
// straight from one prompt to another counts as one.
void QuickPanelModel::setFillPromptID(std::optional<qint64> id) {
    if (id == m_fillPromptID)
        return;
    m_fillPromptID = id;
    emit modeChanged();
    emit changed();
    if (m_fillPromptID)
        AppNotifications::post(AppNotification::quickPanelDidEnterFillMode);
    else
        emit searchFocusRequested();
}

void QuickPanelModel::cardShown() {
    emit searchFocusRequested();
    if (!m_selectedItemID)
        selectFirst();
    emit changed();
}

// Query and selection stay as they were; a selection that no longer names a result (nothing was
// listed when it was made, or the library changed since) moves to the first, so Return acts.
void QuickPanelModel::didShow() {
    setFillPromptID(std::nullopt);
    if (!selectedItem()) {
        selectFirst();
        emit changed();
    }
    // The timer is tied to this model, so the request is dropped if the model is destroyed within
    // the 40 ms.
    QTimer::singleShot(40, this, [this] { emit searchFocusRequested(); });
}

void QuickPanelModel::fillCancelled() {
    setFillPromptID(std::nullopt);
    emit searchFocusRequested();
}

// Unlike copy(), this hands nothing to the copier; it shows the mark, requests the dismissal and
// then returns to the search. A call with no form open is ignored.
void QuickPanelModel::fillCopied() {
    if (m_fillPromptID)
        dismissAfterCopy(*m_fillPromptID, true);
}

} // namespace cadrel::app
