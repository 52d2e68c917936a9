/*
 * Holds the state behind one prompt's version history: the list, the selection, the text compared
 * against, and the copy and restore marks. load() fetches the list and the prompt, settles the
 * selection and has its snapshot fetched; later selections and compare targets fetch theirs when
 * needed into a shared cache. Changes are announced by coarse signals, after which listeners read
 * the state again. The service calls are coroutines: the model may be destroyed or asked for
 * something else while they wait, so they check for that before touching it again.
 */
#include "app/versions/VersionHistoryModel.h"

#include "app/common/CoroutineGuard.h"
#include "app/versions/VersionStoreWrites.h"
#include "core/api/APIClient.h"
#include "core/models/Prompt.h"
#include "core/models/TextRules.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OutcomeClassifier.h"

#include <QClipboard>
#include <QDateTime>
#include <QLocale>
#include <QTimer>

namespace cadrel::app {

namespace {

constexpr int copiedMarkMs = 1500;

// Reads the exception being handled, so it may be called only inside a catch block.
QString errorMessage() {
    return core::OutcomeClassifier::errorText(std::current_exception());
}

// A store failure said in the user's words after `lead`, with the store's own text for the details.
VersionHistoryModel::RestoreFailure storeFailure(const QString& lead, const core::StoreError& error) {
    return {QStringLiteral("%1: %2.").arg(lead, error.description()),
            error.detail().isEmpty() ? QString() : error.message()};
}

// A failure the service client reported, as a sentence after `lead`.
VersionHistoryModel::RestoreFailure serviceFailure(const QString& lead, QString words) {
    // The full stop is added only when missing: "Timed out" and "Timed out." both end with a
    // single one.
    if (!words.endsWith(QLatin1Char('.')))
        words += QLatin1Char('.');
    return {QStringLiteral("%1. %2").arg(lead, words), {}};
}

} // namespace

VersionHistoryModel::VersionHistoryModel(const VersionsServices& services, qint64 promptId, QObject* parent)
    : QObject(parent), m_services(services), m_promptId(promptId) {
    // The cached prompt gives a text to compare with before any load; without one the text stays
    // empty and the count unknown.
    if (const core::CachedPromptPtr prompt = m_services.store.prompt(m_promptId)) {
        m_currentText = prompt->promptText();
        m_versionCount = prompt->versionCount();
    }
    // The comparison with the current text follows the cached prompt (a load refreshes it).
    connect(&m_services.store, &core::LibraryStore::changed, this, [this] {
        const core::CachedPromptPtr prompt = m_services.store.prompt(m_promptId);
        // A prompt without a count, or one no longer in the store, leaves the last known count
        // standing. The text is treated differently: it becomes empty when the prompt is gone.
        const std::optional<qint64> count = prompt ? prompt->versionCount() : std::nullopt;
        if (count && count != m_versionCount) {
            m_versionCount = count;
            emit versionCountChanged();
        }
        const QString text = prompt ? prompt->promptText() : QString();
        if (text == m_currentText)
            return;
        m_currentText = text;
        emit previewChanged();
    });
}

VersionHistoryModel::~VersionHistoryModel() = default;

// Reloads the list, then the prompt, then the selected snapshot. Each call takes a new generation,
// and an older load still waiting stops at its next check without clearing the loading state,
// which by then belongs to the newer one.
QCoro::Task<> VersionHistoryModel::load() {
    CoroutineGuard<VersionHistoryModel> self(this);
    const quint64 generation = ++m_loadGeneration;
    // The guard is tested first, because the generation can only be read while the model exists.
    const auto stale = [&] { return !self || self->m_loadGeneration != generation; };
    core::APIClient& api = m_services.api;
    const qint64 promptId = m_promptId;
    // Made before the first wait, so the writer is the one obtained when the load began, not when
    // the answer arrives.
    VersionStoreWrites writes(m_services.writes.backgroundWriter(), m_services.store);
    setLoading(true);
    setError(std::nullopt);
    setRestoreFailure(std::nullopt);

    std::optional<QList<core::PromptVersion>> list;
    std::optional<QString> failure;
    try {
        list = co_await api.getVersions(promptId);
    } catch (const std::exception&) {
        failure = errorMessage();
    }
    if (stale())
        co_return;
    if (!list) {
        // The previous versions and rows are kept, so a failed refresh shows its error without
        // emptying the list.
        setError(failure);
        setLoading(false);
        co_return;
    }
    m_versions = *list;
    // Cached snapshots belong to the previous list; dropping them makes the selected version be
    // fetched afresh below.
    m_snapshotCache.clear();
    rebuildRows();

    std::optional<core::Prompt> prompt;
    std::optional<QString> unread;
    try {
        prompt = co_await api.getPrompt(promptId);
    } catch (const std::exception&) {
        unread = errorMessage();
    }
    if (stale())
        co_return;
    // The list shows the service's history now; a prompt that could not be read back, or that the
    // library could not take, still shows an older copy, which the user is told rather than left to
    // believe the two agree.
    const QString notUpdated = QStringLiteral("This prompt couldn't be updated from the service");
    if (unread)
        setRestoreFailure(serviceFailure(notUpdated, *unread));
    else if (!writes.refreshAfterLoad(*prompt) && m_services.writes.lastStoreFailure())
        setRestoreFailure(storeFailure(notUpdated, *m_services.writes.lastStoreFailure()));

    // The selection survives a refresh if its version is still listed. Otherwise the first version
    // is taken, or none from an empty list.
    if (!m_selectedVersionID || !version(*m_selectedVersionID))
        setSelection(m_versions.isEmpty() ? std::nullopt : std::optional<qint64>(m_versions.first().id));
    // Awaited, unlike in select(), so that the loading state also covers a snapshot fetched here.
    co_await loadSnapshot(m_selectedVersionID);
    if (stale())
        co_return;
    setLoading(false);
    emit previewChanged();
}

// Fetches one version's snapshot into the cache. It does nothing without an id, for a version
// already cached, or while that same version is being fetched, so selecting it again costs no
// second request. A failure is not reported here: once the loading mark is gone, preview() finds
// no snapshot and says so, unless the list itself carried one.
QCoro::Task<> VersionHistoryModel::loadSnapshot(std::optional<qint64> versionId) {
    if (!versionId || m_snapshotCache.contains(*versionId) || m_loadingSnapshotID == versionId)
        co_return;
    CoroutineGuard<VersionHistoryModel> self(this);
    m_loadingSnapshotID = versionId;
    // Lets the preview show its loading message while the request runs.
    emit previewChanged();
    std::optional<core::PromptVersion> fetched;
    try {
        fetched = co_await m_services.api.getVersion(m_promptId, *versionId);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    if (fetched) {
        if (fetched->snapshot)
            m_snapshotCache.insert(*versionId, *fetched->snapshot);
        else
            m_snapshotCache.remove(*versionId);
        // The text may supply a character count the list lacked, which can change the delta of
        // this row and of the one above it.
        rebuildRows();
    }
    // A fetch started later for another version keeps its own marker.
    if (m_loadingSnapshotID == versionId)
        m_loadingSnapshotID.reset();
    emit previewChanged();
}

// Copies a version's text, fetching it only when knownText() has none. A failed fetch or an empty
// text leaves the clipboard as it was and sets no mark.
QCoro::Task<> VersionHistoryModel::copyVersionPrompt(qint64 versionId) {
    CoroutineGuard<VersionHistoryModel> self(this);
    // Taken before the wait: the copy is still carried out if the model is destroyed meanwhile,
    // and only the cache and the mark are skipped.
    QClipboard& clipboard = m_services.clipboard;
    std::optional<QString> text = knownText(versionId);
    if (!text) {
        std::optional<core::PromptVersion> fetched;
        try {
            fetched = co_await m_services.api.getVersion(m_promptId, versionId);
        } catch (const std::exception&) {
            co_return;
        }
        if (!fetched->snapshot)
            co_return;
        if (self) {
            self->m_snapshotCache.insert(versionId, *fetched->snapshot);
            self->rebuildRows();
            emit self->previewChanged();
        }
        text = fetched->snapshot->prompt;
    }
    if (!text || text->isEmpty())
        co_return;
    clipboard.setText(*text);
    if (!self)
        co_return;
    setCopied(versionId);
    // If another version was copied in the meantime, the mark is that version's and stays. The
    // timer's context is the model, so it does not fire after the model is destroyed.
    QTimer::singleShot(copiedMarkMs, this, [this, versionId] {
        if (m_copiedVersionID == versionId)
            setCopied(std::nullopt);
    });
}

// Restores a version on the service, stores the prompt it returns and then reloads the history. An
// id not in the list is ignored. The restoring mark is set until the reload ends or the failure
// has been recorded.
QCoro::Task<> VersionHistoryModel::restore(qint64 versionId) {
    if (!version(versionId))
        co_return;
    CoroutineGuard<VersionHistoryModel> self(this);
    core::LocalWrites& localWrites = m_services.writes;
    VersionStoreWrites writes(localWrites.backgroundWriter(), m_services.store);
    setRestoring(versionId);
    std::optional<QString> failure;
    std::optional<RestoreFailure> said;
    try {
        const core::Prompt restored =
            co_await m_services.api.restoreVersion(m_promptId, versionId, std::nullopt);
        // The service holds the restored text now, but the prompt shown is the one the library
        // holds: a library that could not take it fails the restore rather than reloading a list
        // that shows it done. A write refused because its account ended here is dropped quietly.
        if (!writes.applyRestored(restored) && localWrites.lastStoreFailure())
            throw *localWrites.lastStoreFailure();
    } catch (const core::StoreError& error) {
        // The error text must be taken here, while the exception is still being handled; it is
        // shown only after the check below that the model still exists.
        failure = errorMessage();
        said = storeFailure(QStringLiteral("The version couldn't be restored"), error);
    } catch (const std::exception&) {
        failure = errorMessage();
        said = serviceFailure(QStringLiteral("The version couldn't be restored"), *failure);
    }
    if (!self)
        co_return;
    if (failure) {
        setError(failure);
        setRestoreFailure(said);
        setRestoring(std::nullopt);
        co_return;
    }
    // load() clears earlier errors itself, and may leave a failure of its own if the prompt could
    // not be updated.
    co_await load();
    if (self)
        self->setRestoring(std::nullopt);
}

// The fetch is not awaited: it runs on by itself and reports through previewChanged(). Selecting
// the same version again starts nothing.
void VersionHistoryModel::select(std::optional<qint64> versionId) {
    if (setSelection(versionId))
        loadSnapshot(versionId);
}

// Changes the selection without fetching, so that load() can await the snapshot itself. A new
// selection is compared with the current prompt again, whatever target was chosen before. Returns
// false when nothing changed.
bool VersionHistoryModel::setSelection(std::optional<qint64> versionId) {
    if (m_selectedVersionID == versionId)
        return false;
    m_selectedVersionID = versionId;
    emit marksChanged();
    setCompareTarget(CompareTarget::current());
    m_compareSnapshot.reset();
    emit previewChanged();
    return true;
}

void VersionHistoryModel::setCompareTarget(CompareTarget target) {
    if (m_compareTarget == target)
        return;
    m_compareTarget = target;
    // Cleared before the new text is looked up, so the old target's text does not stand under the
    // new label.
    m_compareSnapshot.reset();
    emit previewChanged();
    loadCompareSnapshot(target);
}

// Finds the text to compare against, first in the cache, then in the list, and last from the
// service. The first two finish without waiting; for the current prompt there is nothing to find,
// since compareText() uses the cached prompt's text.
QCoro::Task<> VersionHistoryModel::loadCompareSnapshot(CompareTarget target) {
    if (target.isCurrent())
        co_return;
    const qint64 id = *target.versionId;
    if (m_snapshotCache.contains(id)) {
        m_compareSnapshot = m_snapshotCache.value(id);
        emit previewChanged();
        co_return;
    }
    if (const core::PromptVersion* listed = version(id); listed && listed->snapshot) {
        m_compareSnapshot = listed->snapshot;
        emit previewChanged();
        co_return;
    }
    CoroutineGuard<VersionHistoryModel> self(this);
    std::optional<core::PromptVersion> fetched;
    try {
        fetched = co_await m_services.api.getVersion(m_promptId, id);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    if (fetched && fetched->snapshot) {
        // Cached even if the target has changed since, as the snapshot is still right for its own
        // version.
        m_snapshotCache.insert(id, *fetched->snapshot);
        rebuildRows();
    }
    // The target changed while the fetch ran: this text belongs to another label.
    if (m_compareTarget != target)
        co_return;
    m_compareSnapshot = fetched ? fetched->snapshot : std::nullopt;
    emit previewChanged();
}

void VersionHistoryModel::setDiffMode(DiffMode mode) {
    if (m_diffMode == mode)
        return;
    m_diffMode = mode;
    emit previewChanged();
}

// Moves the selection one place, down towards the end of the list. It returns true whenever there
// are versions, even at an end where nothing moves, and false only for an empty list.
bool VersionHistoryModel::moveSelection(ArrowKey key) {
    if (m_versions.isEmpty())
        return false;
    qsizetype position = -1;
    for (qsizetype k = 0; k < m_versions.size() && m_selectedVersionID; ++k) {
        if (m_versions[k].id == *m_selectedVersionID) {
            position = k;
            break;
        }
    }
    std::optional<qint64> picked;
    // With no selection, or one no longer listed, down starts at the first version and up at the
    // last.
    if (position < 0)
        picked = key == ArrowKey::down ? m_versions.first().id : m_versions.last().id;
    else if (key == ArrowKey::down && position + 1 < m_versions.size())
        picked = m_versions[position + 1].id;
    else if (key == ArrowKey::up && position > 0)
        picked = m_versions[position - 1].id;
    if (picked)
        select(picked);
    return true;
}

// The pointer goes into m_versions and is valid only until load() replaces the list, so it must
// not be kept across a wait.
const core::PromptVersion* VersionHistoryModel::version(qint64 id) const {
    for (const core::PromptVersion& v : m_versions) {
        if (v.id == id)
            return &v;
    }
    return nullptr;
}

// Prefers the fetched snapshot to the one in the list, and either of them to a message. The
// loading message appears only if the fetch under way is for the selected version; otherwise the
// missing snapshot counts as a failure.
VersionHistoryModel::Preview VersionHistoryModel::preview() const {
    const core::PromptVersion* selected = m_selectedVersionID ? version(*m_selectedVersionID) : nullptr;
    if (!selected)
        return {nullptr, {}, QStringLiteral("Select a version to preview it."), false};
    if (m_snapshotCache.contains(selected->id))
        return {selected, m_snapshotCache.value(selected->id), {}, false};
    if (selected->snapshot)
        return {selected, *selected->snapshot, {}, false};
    if (m_loadingSnapshotID == selected->id)
        return {nullptr, {}, QStringLiteral("Loading version details…"), true};
    return {nullptr, {}, QStringLiteral("Couldn't load this version. Try Refresh."), false};
}

QList<VersionHistoryModel::CompareMenuItem> VersionHistoryModel::compareMenuItems() const {
    QList<CompareMenuItem> items{{QStringLiteral("Current prompt"), CompareTarget::current()}};
    for (const core::PromptVersion& v : m_versions) {
        // The selected version is left out, as comparing it with itself would show no change.
        if (m_selectedVersionID == v.id)
            continue;
        items.append({QStringLiteral("v%1 — %2")
                          .arg(v.versionNumber)
                          .arg(v.title.value_or(QStringLiteral("Untitled"))),
                      CompareTarget::version(v.id)});
    }
    return items;
}

QString VersionHistoryModel::versionNumberText(qint64 versionId) const {
    const core::PromptVersion* v = version(versionId);
    // The dash stands for a version that is no longer in the list.
    return v ? QStringLiteral("v%1").arg(v->versionNumber) : QStringLiteral("—");
}

QString VersionHistoryModel::compareTargetTitle() const {
    return m_compareTarget.isCurrent() ? QStringLiteral("Current prompt")
                                       : versionNumberText(*m_compareTarget.versionId);
}

QString VersionHistoryModel::compareText() const {
    if (m_compareTarget.isCurrent())
        return m_currentText;
    // Empty while the snapshot is being fetched, and also when the fetch failed or the snapshot
    // has no text.
    return m_compareSnapshot ? m_compareSnapshot->prompt.value_or(QString()) : QString();
}

QString VersionHistoryModel::compareLabel() const {
    return m_compareTarget.isCurrent() ? QStringLiteral("Current")
                                       : versionNumberText(*m_compareTarget.versionId);
}

// A cached snapshot without text sends the copy to the service again rather than to the list.
std::optional<QString> VersionHistoryModel::knownText(qint64 versionId) const {
    if (m_snapshotCache.contains(versionId))
        return m_snapshotCache.value(versionId).prompt;
    const core::PromptVersion* listed = version(versionId);
    if (listed && listed->snapshot && listed->snapshot->prompt)
        return listed->snapshot->prompt;
    return std::nullopt;
}

// The length given with the version comes first, then a count of the cached text, then of the
// listed text; with none of these the count is unknown, not zero. The index must lie within
// m_versions.
std::optional<qint64> VersionHistoryModel::charCount(int index) const {
    const core::PromptVersion& v = m_versions[index];
    if (v.textLength)
        return v.textLength;
    const auto count = [](const std::optional<QString>& text) -> std::optional<qint64> {
        return text ? std::optional<qint64>(core::TextRules::characterCount(*text)) : std::nullopt;
    };
    if (m_snapshotCache.contains(v.id))
        return count(m_snapshotCache.value(v.id).prompt);
    return v.snapshot ? count(v.snapshot->prompt) : std::nullopt;
}

void VersionHistoryModel::rebuildRows() {
    QList<Row> rows;
    rows.reserve(m_versions.size());
    // Worked out once beforehand, because a count is used both for its own row and for the row
    // above.
    std::vector<std::optional<qint64>> counts(size_t(m_versions.size()));
    for (int k = 0; k < m_versions.size(); ++k)
        counts[size_t(k)] = charCount(k);
    for (int k = 0; k < m_versions.size(); ++k) {
        const core::PromptVersion& v = m_versions[k];
        Row row;
        row.id = v.id;
        row.badge = QStringLiteral("v%1").arg(v.versionNumber);
        row.latest = k == 0;
        // Each row is compared with the next one in the list. Counts of 120, 100 and 100 give the
        // first row +20 and the second no delta, as equal lengths show none; the last row has
        // nothing to compare with. An unknown count on either side also leaves the delta out.
        if (k + 1 < m_versions.size() && counts[size_t(k)] && counts[size_t(k + 1)] &&
            *counts[size_t(k)] != *counts[size_t(k + 1)]) {
            row.delta = *counts[size_t(k)] - *counts[size_t(k + 1)];
            row.deltaLabel = deltaLabel(*row.delta);
        }
        row.title = v.title.value_or(QStringLiteral("Untitled"));
        row.note = v.message.value_or(QString());
        if (v.createdAt)
            row.date = formatDate(*v.createdAt);
        rows.append(row);
    }
    m_rows = rows;
    emit listChanged();
}

// Tries the form with milliseconds, then the one without, and shows the time in the local zone and
// the locale's short format. A stamp that fits neither is returned unchanged, so the row still
// shows something.
QString VersionHistoryModel::formatDate(const QString& stamp) {
    QDateTime at = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(stamp, Qt::ISODate);
    if (!at.isValid())
        return stamp;
    return QLocale().toString(at.toLocalTime(), QLocale::ShortFormat);
}

QString VersionHistoryModel::deltaLabel(qint64 delta) {
    // The sign is written separately, with a true minus sign instead of a hyphen, hence the
    // absolute value: -35 becomes "−35 chars". Zero would get a minus, but rebuildRows() does not
    // pass it.
    return (delta > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + QString::number(qAbs(delta)) +
           QStringLiteral(" chars");
}

QString VersionHistoryModel::diffModeTitle(DiffMode mode) {
    return mode == DiffMode::unified ? QStringLiteral("Unified") : QStringLiteral("Split");
}

// Stores the value and emits the signal only when it changes.
template <typename T>
void VersionHistoryModel::assign(T& member, T value, void (VersionHistoryModel::*changed)()) {
    if (member == value)
        return;
    // Stored before the signal is emitted, so listeners that read the model back see the new
    // value.
    member = std::move(value);
    emit(this->*changed)();
}

void VersionHistoryModel::setLoading(bool value) {
    assign(m_isLoading, value, &VersionHistoryModel::listChanged);
}

void VersionHistoryModel::setError(std::optional<QString> value) {
    assign(m_error, std::move(value), &VersionHistoryModel::listChanged);
}

void VersionHistoryModel::setRestoreFailure(std::optional<RestoreFailure> value) {
    assign(m_restoreFailure, std::move(value), &VersionHistoryModel::listChanged);
}

void VersionHistoryModel::setCopied(std::optional<qint64> id) {
    assign(m_copiedVersionID, id, &VersionHistoryModel::marksChanged);
}

void VersionHistoryModel::setRestoring(std::optional<qint64> id) {
    assign(m_restoringVersionID, id, &VersionHistoryModel::marksChanged);
}

} // namespace cadrel::app
