#pragma once

#include <QWidget>

class QLabel;

namespace cadrel::app {

class RemoteImageLoader;
class RemoteImageView;

// An image of a markdown text: the picture fitted to the column (at most 480 high) once loaded, a
// gray box with a spinner while it loads, a row with "Open URL" when it failed; then its alt text.
// An address that is not a URL shows the alt text alone.
class MarkdownImageBlock : public QWidget {
    Q_OBJECT
public:
    MarkdownImageBlock(RemoteImageLoader& loader, const QString& alt, const QString& url,
                       QWidget* parent = nullptr);

    RemoteImageView* imageView() const { return m_image; }
    QWidget* failureRow() const { return m_failure; }

private:
    void showPhase();

    RemoteImageView* m_image = nullptr;
    QWidget* m_failure = nullptr;
};

} // namespace cadrel::app
