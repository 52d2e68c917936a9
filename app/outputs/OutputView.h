#pragma once

#include "app/outputs/OutputsServices.h"
#include "core/models/OutputType.h"

#include <QElapsedTimer>
#include <QJsonValue>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QTimer;

namespace cadrel::core {
struct NormalizedOutput;
}

namespace cadrel::app {

// The one entry point of the sample output renderers: draws any output type with its value.
//
//   OutputView view(services);                                  // services from RootServices
//   view.setStoredOutput(prompt.outputType, prompt.outputJSON); // a prompt's stored JSON text
//   view.setValue(OutputType::markdown, QJsonValue(streamedText)); // an already decoded value
//
// Each type gets its renderer (text card, markdown with Rendered/Source tabs, code panel for json
// and code, image grid with lightbox, links cards, Grok Imagine tiles, mixed blocks). Reading a
// stored text is cached per (type, text); setting the same output again does nothing. Repeated
// values of the same type (a streamed response) are applied at most every kUpdateIntervalMs, the
// last one always. The view scrolls its content (markdown keeps its tab bar in place); remote
// images start loading only for cards in or near the visible area. A long stored text (from
// kOffThreadCharacters on) is read on a worker thread: only a line saying so shows meanwhile
// (hasContent() says yes) and contentRead() tells when it is, the latest output set always winning. Nothing
// shown when there is no content: the caller shows its own empty state, asking hasContent().
class OutputView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kUpdateIntervalMs = 250;
    static constexpr qsizetype kOffThreadCharacters = 512 * 1024;

    explicit OutputView(OutputsServices services, QWidget* parent = nullptr);
    ~OutputView() override;

    void setStoredOutput(core::OutputType type, const std::optional<QString>& storedJson);
    void setValue(core::OutputType type, const QJsonValue& value);
    bool hasContent() const;

    // The renderer shown now (for tests and embedding callers that need its details).
    QWidget* renderer() const { return m_renderer; }
    bool isReading() const { return m_reading != nullptr; }

signals:
    // A long stored text read on a worker thread is shown (hasContent() now tells about it).
    void contentRead();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readLater(core::OutputType type, const QString& storedJson);
    void stopReading();
    void present(std::shared_ptr<const core::NormalizedOutput> output);
    void apply();
    bool updateInPlace(const core::NormalizedOutput& output);
    void rebuild(const core::NormalizedOutput& output);
    void scheduleNearbyLoads();
    void startNearbyLoads();

    OutputsServices m_services;
    std::shared_ptr<const core::NormalizedOutput> m_shown;
    std::shared_ptr<const core::NormalizedOutput> m_pending;
    QElapsedTimer m_sinceApply;
    QTimer* m_applyTimer;
    QTimer* m_loadTimer;
    // The watcher of the read under way, and what it reads.
    QObject* m_reading = nullptr;
    core::OutputType m_readingType = core::OutputType::text;
    QString m_readingText;
    QLabel* m_readingLabel = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_renderer = nullptr;
    // The page a renderer that scrolls itself sits on (outside m_scroll).
    QWidget* m_ownPage = nullptr;
};

} // namespace cadrel::app
