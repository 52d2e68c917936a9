#pragma once

#include "app/outputs/LightboxState.h"
#include "core/output/OutputNormalizer.h"

#include <QList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace cadrel::app {

class RemoteImageLoader;
class RemoteImageView;

// One image large over a dark backdrop, with its caption, "2 / 5", previous/next and close.
// Escape closes, Left and Right step (stopping at the ends); a click on the backdrop closes.
class ImageLightbox : public QWidget {
    Q_OBJECT
public:
    ImageLightbox(RemoteImageLoader& loader, const QList<core::OutputNormalizer::ImageItem>& images,
                  QWidget* parent = nullptr);
    ~ImageLightbox() override;

    const LightboxState& state() const { return m_state; }
    void open(int index);
    QString counterText() const;
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* closeButton() const { return m_close; }
    RemoteImageView* imageView() const { return m_image; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The keys the lightbox answers while open, wherever the focus is in its window.
    static bool ownsKey(int key);
    void close();
    void refresh();
    void placeControls();

    QList<core::OutputNormalizer::ImageItem> m_images;
    LightboxState m_state;
    RemoteImageView* m_image;
    QLabel* m_caption;
    QLabel* m_counter;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_close;
};

} // namespace cadrel::app
