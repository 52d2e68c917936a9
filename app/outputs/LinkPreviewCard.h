#pragma once

#include "core/output/OutputNormalizer.h"

#include <QWidget>

class QToolButton;

namespace cadrel::app {

class CopyConfirmation;
class RemoteImageLoader;
class RemoteImageView;

// One link as a 220-point card: the preview image (or the site's favicon on gray), the position
// badge, and below it the host, title, path and description. A click opens the link; while the
// pointer is over the card a copy button for its address shows in the corner.
class LinkPreviewCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;

    LinkPreviewCard(RemoteImageLoader& loader, const core::OutputNormalizer::LinkItem& link, int index,
                    QWidget* parent = nullptr);

    const core::OutputNormalizer::LinkItem& link() const { return m_link; }
    static QString hostText(const core::OutputNormalizer::LinkItem& link);
    static QString titleText(const core::OutputNormalizer::LinkItem& link);
    // The link's own favicon, else the favicon service's for a web link; absent otherwise.
    static std::optional<QString> faviconAddress(const core::OutputNormalizer::LinkItem& link);
    // The height a card of the link takes, worked out without making one.
    static int heightFor(const core::OutputNormalizer::LinkItem& link);

    bool isHovering() const { return m_hovering; }
    bool isCopied() const;
    QToolButton* copyButton() const { return m_copy; }
    // Holds or releases the card's pictures (favicon, preview; RemoteImageView::setHeld). A grid
    // holds the cards it only passes by while scrolling, so nothing is fetched for them; released,
    // the pictures in sight start loading at once.
    void setImagesHeld(bool held);
    void openLink();
    void copyLink();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RemoteImageView* favicon(int size, QWidget* parent);
    void setHovering(bool hovering);
    void showCopied(bool copied);

    RemoteImageLoader& m_loader;
    core::OutputNormalizer::LinkItem m_link;
    QWidget* m_preview;
    QWidget* m_accent = nullptr;
    RemoteImageView* m_image = nullptr;
    RemoteImageView* m_placeholder;
    RemoteImageView* m_hostIcon = nullptr;
    QToolButton* m_copy;
    CopyConfirmation* m_confirmation;
    bool m_hovering = false;
};

} // namespace cadrel::app
