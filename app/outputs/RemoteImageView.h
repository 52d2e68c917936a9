#pragma once

#include "app/outputs/RemoteImageLoader.h"

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QTimer;

namespace cadrel::app {

// One image from the web, drawn by its load phase: a small spinner while it loads, the picture
// once loaded (filling and cropped, or fitted), the failure presentation when it failed. Nothing
// at all when there is no loadable address. The load starts the first time the view is painted,
// that is when it comes into sight, or earlier through startLoading(), unless the view is held.
class RemoteImageView : public QWidget {
    Q_OBJECT
public:
    enum class Scaling { fill, fit };
    struct Failure {
        QString symbol;
        QString text;
        QColor color;
        int symbolSize = 24;
    };

    RemoteImageView(RemoteImageLoader& loader, QWidget* parent = nullptr);
    ~RemoteImageView() override;

    void setUrl(const std::optional<QUrl>& url);
    // Shows the failure presentation without loading anything (an address that does not parse).
    void showFailure();
    std::optional<QUrl> url() const { return m_url; }
    void setScaling(Scaling scaling);
    void setCornerRadius(qreal radius);
    void setFailure(const Failure& failure);
    void setSpinnerColor(const QColor& color);
    // Drawn behind the spinner while the image loads.
    void setLoadingFill(const QColor& color);
    // A fitted image is as wide as the view and keeps its proportions up to this height.
    void setMaximumImageHeight(int height);

    RemoteImageLoader::Phase phase() const;
    // The loaded image's size; empty until it has loaded.
    QSize imageSize() const;
    void startLoading();
    // A held view starts no load (painted or asked to) and drops the one it started; an image
    // already loaded, or known to have failed, still shows. Whoever holds it releases it when the
    // image is worth fetching.
    void setHeld(bool held);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void phaseChanged(cadrel::app::RemoteImageLoader::Phase phase);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loaderFinished(const QUrl& url);
    void abandonLoad();
    void paintSpinner(QPainter& painter);
    void paintFailure(QPainter& painter);

    RemoteImageLoader& m_loader;
    // Whether the loader still exists when this view goes (at exit either may go first).
    QPointer<RemoteImageLoader> m_loaderAlive;
    std::optional<QUrl> m_url;
    // The address whose load this view started, until it ends.
    std::optional<QUrl> m_started;
    bool m_forcedFailure = false;
    bool m_held = false;
    Scaling m_scaling = Scaling::fill;
    qreal m_radius = 0;
    Failure m_failure;
    QColor m_spinnerColor;
    QColor m_loadingFill;
    int m_maxImageHeight = 0;
    QTimer* m_spin;
    int m_spinStep = 0;
};

} // namespace cadrel::app
