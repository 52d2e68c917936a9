#pragma once

#include <QIcon>
#include <QIconEngine>

#include <functional>
#include <memory>
#include <optional>

namespace cadrel::theme {

// An icon made the first time it is drawn or measured. A stock icon read from an image file has
// every image format of the system loaded (with their libraries) to find which one reads it; an
// icon that is not on screen yet, such as a menu bar's overflow button, need not hold a start up.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override;
    bool isNull() override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    // Shared with clones, so the icon is made once however often it is copied.
    struct Made {
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };
    explicit DeferredIconEngine(std::shared_ptr<Made> made);
    const QIcon& icon();

    std::shared_ptr<Made> m_made;
};

} // namespace cadrel::theme
