/*
 * Draws one web image according to the loader's phase, and lets painting itself trigger the load.
 * A paint that finds the phase idle calls startLoading(); the loader's finished signal comes back
 * through loaderFinished(), which repaints. The view keeps no picture of its own and asks the
 * loader each time. m_started marks a load this view began, and abandonLoad() gives up only that
 * one, when the address changes, a failure is forced, or the view is held or destroyed.
 */
#include "app/outputs/RemoteImageView.h"

#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace cadrel::app {

RemoteImageView::RemoteImageView(RemoteImageLoader& loader, QWidget* parent)
    : QWidget(parent), m_loader(loader), m_loaderAlive(&loader), m_spin(new QTimer(this)) {
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % 12;
        update();
    });
    connect(&m_loader, &RemoteImageLoader::finished, this, &RemoteImageView::loaderFinished);
}

RemoteImageView::~RemoteImageView() {
    // m_loader is a reference and dangles once the loader is gone, so nothing below may touch it
    // then.
    if (!m_loaderAlive)
        return;
    disconnect(&m_loader, nullptr, this, nullptr);
    abandonLoad();
}

void RemoteImageView::abandonLoad() {
    if (m_started)
        m_loader.abandon(*m_started); // nothing to do unless its load is under way
    m_started.reset();
}

void RemoteImageView::setUrl(const std::optional<QUrl>& url) {
    if (url != m_url)
        abandonLoad();
    m_url = url;
    m_forcedFailure = false;
    updateGeometry();
    update();
}

void RemoteImageView::showFailure() {
    abandonLoad();
    m_url.reset();
    m_forcedFailure = true;
    update();
}

void RemoteImageView::setScaling(Scaling scaling) {
    m_scaling = scaling;
    updateGeometry();
    update();
}

void RemoteImageView::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void RemoteImageView::setFailure(const Failure& failure) {
    m_failure = failure;
    update();
}

void RemoteImageView::setSpinnerColor(const QColor& color) {
    m_spinnerColor = color;
}

void RemoteImageView::setLoadingFill(const QColor& color) {
    m_loadingFill = color;
}

void RemoteImageView::setMaximumImageHeight(int height) {
    m_maxImageHeight = height;
    updateGeometry();
}

RemoteImageLoader::Phase RemoteImageView::phase() const {
    if (m_forcedFailure)
        return RemoteImageLoader::Phase::failed;
    return m_url ? m_loader.phase(*m_url) : RemoteImageLoader::Phase::idle;
}

QSize RemoteImageView::imageSize() const {
    return m_url ? m_loader.image(*m_url).size() : QSize();
}

void RemoteImageView::startLoading() {
    if (m_held || !m_url || phase() != RemoteImageLoader::Phase::idle)
        return;
    m_loader.request(*m_url);
    // request() may end at once, from disk or as a failure, and loaderFinished() has then already
    // run; only a load still under way is marked and animated. A view that finds its address
    // already loading returns above with m_started empty, so it does not abandon a load begun by
    // another view.
    if (phase() == RemoteImageLoader::Phase::loading) {
        m_started = m_url;
        m_spin->start();
        emit phaseChanged(RemoteImageLoader::Phase::loading);
    }
}

void RemoteImageView::setHeld(bool held) {
    if (held == m_held)
        return;
    m_held = held;
    if (held)
        abandonLoad();
    // After a release, this repaint finds an unloaded image idle and starts its load.
    update();
}

bool RemoteImageView::hasHeightForWidth() const {
    return m_scaling == Scaling::fit && m_maxImageHeight > 0;
}

// Multiplies before dividing because these are integers: 800 x 600 at width 480 gives 600 * 480 /
// 800 = 360, and then the cap applies. Until the image is there, 100 pixels are reserved, or the
// cap if that is lower.
int RemoteImageView::heightForWidth(int width) const {
    const QImage image = m_url ? m_loader.image(*m_url) : QImage();
    if (image.isNull() || image.width() <= 0)
        return m_maxImageHeight > 0 ? std::min(100, m_maxImageHeight) : 100;
    return std::min(image.height() * width / image.width(), m_maxImageHeight);
}

QSize RemoteImageView::sizeHint() const {
    if (hasHeightForWidth())
        return QSize(480, heightForWidth(480));
    return QWidget::sizeHint();
}

void RemoteImageView::loaderFinished(const QUrl& url) {
    if (!m_url || url != *m_url)
        return;
    // This load is over, so a later abandonLoad() must not drop a new one that another view
    // started for the same address.
    if (m_started == url)
        m_started.reset();
    m_spin->stop();
    updateGeometry();
    // When another view abandoned the load, the phase is idle here, and this repaint asks for the
    // image again unless the view is held.
    update();
    emit phaseChanged(phase());
}

void RemoteImageView::paintEvent(QPaintEvent*) {
    if (!m_url && !m_forcedFailure)
        return;
    // Done before the switch reads the phase: a disk hit changes it during this call, so the
    // picture is drawn in this same paint.
    if (phase() == RemoteImageLoader::Phase::idle)
        startLoading();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (phase()) {
    // A held view can still be idle at this point; it shows the spinner without starting a load.
    case RemoteImageLoader::Phase::idle:
    case RemoteImageLoader::Phase::loading:
        paintSpinner(painter);
        return;
    case RemoteImageLoader::Phase::failed:
        paintFailure(painter);
        return;
    case RemoteImageLoader::Phase::loaded:
        break;
    }
    const QImage image = m_loader.image(*m_url);
    QRectF target(rect());
    QRectF source(image.rect());
    if (m_scaling == Scaling::fill) {
        // The crop is the largest part of the image with the view's proportions: a 200 x 100 view
        // of an 800 x 600 image takes 800 x 400 from the middle, leaving out 100 rows above and
        // 100 below.
        const QSizeF cropped = target.size().scaled(source.size(), Qt::KeepAspectRatio);
        source = QRectF(source.center() - QPointF(cropped.width() / 2, cropped.height() / 2), cropped);
    } else {
        const QSizeF fitted = source.size().scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF(0, 0), fitted);
        // Fitted images in a column (markdown) sit at its leading edge; elsewhere they are centred.
        if (!hasHeightForWidth())
            target.moveCenter(QRectF(rect()).center());
    }
    if (m_radius > 0) {
        QPainterPath clip;
        // Follows the picture's own rectangle, which may be smaller than the view, so that its
        // corners are the ones rounded.
        clip.addRoundedRect(target, m_radius, m_radius);
        painter.setClipPath(clip);
    }
    painter.drawImage(target, image, source);
}

void RemoteImageView::paintSpinner(QPainter& painter) {
    if (m_loadingFill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_loadingFill);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    const QColor base =
        m_spinnerColor.isValid() ? m_spinnerColor : theme::SystemColors::secondaryLabel(palette());
    // At most 8 pixels; a view whose short side is 6 pixels or less gets no ticks, just the fill
    // if one is set.
    const qreal radius = std::min<qreal>(8, std::min(width(), height()) / 2.0 - 1);
    if (radius <= 2)
        return;
    painter.translate(QRectF(rect()).center());
    for (int i = 0; i < 12; ++i) {
        QColor tick = base;
        // Opacity climbs clockwise from 0.15 at tick m_spinStep to full at the tick just before
        // it. At step 5, tick 0 gets (0 - 5 + 12) % 12 = 7, so about 0.69 of the base; adding 12
        // keeps the remainder from going negative. At 80 ms a step, a turn takes 960 ms.
        tick.setAlphaF(base.alphaF() * (0.15 + 0.85 * (((i - m_spinStep + 12) % 12) / 11.0)));
        painter.setPen(QPen(tick, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius));
        painter.rotate(30);
    }
}

void RemoteImageView::paintFailure(QPainter& painter) {
    const QColor color =
        m_failure.color.isValid() ? m_failure.color : theme::SystemColors::tertiaryLabel(palette());
    const QPixmap symbol = theme::SymbolImage::tinted(theme::SymbolImage::icon(m_failure.symbol),
                                                      m_failure.symbolSize, color, devicePixelRatioF());
    const QFont font = theme::TextStyles::font(theme::TextStyles::TextStyle::caption2);
    const int textHeight = m_failure.text.isEmpty() ? 0 : QFontMetrics(font).height() + 4;
    const QSizeF symbolSize = symbol.isNull() ? QSizeF() : symbol.deviceIndependentSize();
    // Symbol and text are centred as one block: in a height of 100, with a 24 pixel symbol and a
    // 16 pixel font height, textHeight is 20, top is 28 and the text starts at 56.
    const qreal top = (height() - symbolSize.height() - textHeight) / 2.0;
    if (!symbol.isNull())
        painter.drawPixmap(QPointF((width() - symbolSize.width()) / 2.0, top), symbol);
    if (textHeight > 0) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(0, top + symbolSize.height() + 4, width(), textHeight - 4), Qt::AlignCenter,
                         m_failure.text);
    }
}

} // namespace cadrel::app
