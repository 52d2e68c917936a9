#include "app/stitches/StitchesModel.h"

#include "core/api/APIClient.h"

#include <QPointer>

#include <exception>

namespace cadrel::app {

namespace {
constexpr char kModelName[] = "cadrelStitchesModel";

QCoro::Task<> runDetached(QCoro::Task<> task) {
    co_await std::move(task);
}
} // namespace

QString stitchFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("The operation couldn't be completed.");
}

StitchesModel::StitchesModel(QObject* parent) : QObject(parent) {}

StitchesModel& StitchesModel::attachedTo(QObject& owner) {
    if (auto* existing =
            owner.findChild<StitchesModel*>(QLatin1String(kModelName), Qt::FindDirectChildrenOnly))
        return *existing;
    auto* model = new StitchesModel(&owner);
    model->setObjectName(QLatin1String(kModelName));
    return *model;
}

const core::Stitch* StitchesModel::shownStitch() const {
    if (m_loaded && m_selected && m_loaded->id == *m_selected)
        return &*m_loaded;
    return nullptr;
}

void StitchesModel::setSelectedStitchID(std::optional<qint64> id) {
    if (m_selected == id)
        return;
    m_selected = id;
    emit selectionChanged();
}

void StitchesModel::select(qint64 id, core::APIClient& api) {
    if (m_selected == id) {
        if (!shownStitch() && !m_loadingDetail)
            start(loadDetail(id, api));
        return;
    }
    setSelectedStitchID(id);
    start(loadDetail(id, api));
}

void StitchesModel::start(QCoro::Task<> task) {
    // Eager: the task runs until its first await now and finishes on its own.
    runDetached(std::move(task));
}

void StitchesModel::setLoadingList(bool on) {
    if (m_loadingList == on)
        return;
    m_loadingList = on;
    emit loadingChanged();
}

void StitchesModel::setLoadingDetail(bool on) {
    if (m_loadingDetail == on)
        return;
    m_loadingDetail = on;
    emit loadingChanged();
}

void StitchesModel::setError(const QString& text) {
    if (m_error == text)
        return;
    m_error = text;
    emit errorChanged();
}

void StitchesModel::setLoaded(std::optional<core::Stitch> stitch) {
    m_loaded = std::move(stitch);
    emit loadedStitchChanged();
}

void StitchesModel::acceptAnswer(const core::Stitch& stitch) {
    if (m_selected && *m_selected == stitch.id)
        setLoaded(stitch);
}

QCoro::Task<> StitchesModel::loadList(core::APIClient& api) {
    QPointer<StitchesModel> self(this);
    setLoadingList(true);
    std::exception_ptr failure;
    QList<core::StitchSummary> answer;
    try {
        answer = co_await api.getStitches();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setError(stitchFailureText(failure));
    } else {
        m_stitches = std::move(answer);
        emit listChanged();
    }
    setLoadingList(false);
}

QCoro::Task<> StitchesModel::loadDetail(qint64 id, core::APIClient& api) {
    QPointer<StitchesModel> self(this);
    ++m_detailLoads;
    setLoadingDetail(true);
    std::exception_ptr failure;
    std::optional<core::Stitch> answer;
    try {
        answer = co_await api.getStitch(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        setError(stitchFailureText(failure));
    else
        acceptAnswer(*answer);
    setLoadingDetail(--m_detailLoads > 0);
}

QCoro::Task<std::optional<qint64>> StitchesModel::create(core::APIClient& api, QList<qint64> promptIds) {
    QPointer<StitchesModel> self(this);
    std::exception_ptr failure;
    std::optional<core::Stitch> created;
    try {
        created = co_await api.createStitch(std::nullopt, promptIds);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        setError(stitchFailureText(failure));
        co_return std::nullopt;
    }
    co_await loadList(api);
    if (!self)
        co_return std::nullopt;
    setSelectedStitchID(created->id);
    setLoaded(*created);
    co_return created->id;
}

QCoro::Task<> StitchesModel::setPrompts(core::APIClient& api, qint64 id, QList<qint64> promptIds) {
    QPointer<StitchesModel> self(this);
    std::exception_ptr failure;
    std::optional<core::Stitch> answer;
    try {
        answer = co_await api.setStitchPrompts(id, promptIds);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setError(stitchFailureText(failure));
        co_return;
    }
    acceptAnswer(*answer);
    co_await loadList(api);
}

QCoro::Task<bool> StitchesModel::update(core::APIClient& api, qint64 id, std::optional<QString> title,
                                        std::optional<QString> separator) {
    QPointer<StitchesModel> self(this);
    std::exception_ptr failure;
    std::optional<core::Stitch> answer;
    try {
        answer = co_await api.updateStitch(id, title, separator);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        setError(stitchFailureText(failure));
        co_return false;
    }
    acceptAnswer(*answer);
    co_await loadList(api);
    co_return true;
}

QCoro::Task<> StitchesModel::remove(core::APIClient& api, qint64 id) {
    QPointer<StitchesModel> self(this);
    std::exception_ptr failure;
    try {
        co_await api.deleteStitch(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setError(stitchFailureText(failure));
        co_return;
    }
    co_await loadList(api);
    if (!self)
        co_return;
    if (m_selected == id) {
        setSelectedStitchID(std::nullopt);
        setLoaded(std::nullopt);
    }
}

} // namespace cadrel::app
