/*
 * Shows one picture of a list over its parent, hidden until open() is called. LightboxState holds
 * the current index; buttons and keys change it and then call refresh(), which carries the item
 * into the widgets and ends in placeControls(), where the geometry is worked out by hand. The
 * layout runs again on a resize and when the picture's phase changes. While open, an
 * application-wide event filter brings the lightbox its keys, so open() and close() must install
 * and remove it in step.
 */
#include "app/outputs/ImageLightbox.h"

#include "app/outputs/RemoteImageView.h"
#include "core/output/OutputUrl.h"
#include "theme/SymbolImage.h"
#include "theme/TextStyles.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace cadrel::app {
namespace {

QColor white(qreal alpha) {
    QColor color(Qt::white);
    color.setAlphaF(alpha);
    return color;
}

QToolButton* roundButton(const QString& symbol, int diameter, int iconSize, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(diameter, diameter);
    button->setIcon(QIcon(theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), iconSize, Qt::white,
                                                     parent->devicePixelRatioF())));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // A radius of half the diameter makes the square button a circle, 18 for 36. HexArgb keeps the
    // alpha in the colour's name, which the plain form would drop.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                              .arg(diameter / 2)
                              .arg(white(0.12).name(QColor::HexArgb)));
    return button;
}

QLabel* whiteLabel(const QFont& font, qreal alpha, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Captions come from the output's data, so markup in them is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(white(alpha).name(QColor::HexArgb)));
    return label;
}

} // namespace

ImageLightbox::ImageLightbox(RemoteImageLoader& loader,
                             const QList<core::OutputNormalizer::ImageItem>& images, QWidget* parent)
    : QWidget(parent), m_images(images), m_state(int(images.size())),
      m_image(new RemoteImageView(loader, this)) {
    setFocusPolicy(Qt::StrongFocus);
    m_image->setScaling(RemoteImageView::Scaling::fit);
    m_image->setCornerRadius(12);
    m_image->setSpinnerColor(Qt::white);
    m_image->setFailure({QStringLiteral("photo"), QString(), Qt::white, 40});
    // Clicks on the picture fall through to the lightbox, so they close it like clicks on the
    // backdrop.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture's size is known only once it has loaded, so the column is placed again then.
    // placeControls() reads the labels and buttons created below; no address is set before they
    // exist.
    connect(m_image, &RemoteImageView::phaseChanged, this, &ImageLightbox::placeControls);
    QFont caption = theme::TextStyles::systemFont(13);
    caption.setItalic(true);
    m_caption = whiteLabel(caption, 0.7, this);
    m_counter = whiteLabel(theme::TextStyles::systemFont(11), 0.5, this);
    m_previous = roundButton(QStringLiteral("chevron.left"), 36, 18, this);
    m_next = roundButton(QStringLiteral("chevron.right"), 36, 18, this);
    m_close = roundButton(QStringLiteral("xmark"), 28, 13, this);
    connect(m_previous, &QToolButton::clicked, this, [this] {
        m_state.previous();
        refresh();
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        m_state.next();
        refresh();
    });
    connect(m_close, &QToolButton::clicked, this, &ImageLightbox::close);
    // Watches the parent for resizes, since no layout keeps the lightbox as large as its parent.
    if (parent)
        parent->installEventFilter(this);
    // An explicit hide keeps the lightbox from appearing along with its parent when that is first
    // shown.
    hide();
}

// Does nothing more if the state does not accept the index. The geometry is taken before
// refresh(), because placeControls() measures from the lightbox's own rect.
void ImageLightbox::open(int index) {
    m_state.setCount(int(m_images.size()));
    m_state.open(index);
    if (!m_state.isOpen())
        return;
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    refresh();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    // While open the lightbox has the keyboard: no view behind it (the detail view's tab arrows)
    // sees a key first. The filter installed last runs first.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

QString ImageLightbox::counterText() const {
    return m_state.counterText();
}

// Every way of closing ends here. The state is closed and the widget hidden before the signal, so
// a listener already finds it closed.
void ImageLightbox::close() {
    qApp->removeEventFilter(this);
    m_state.close();
    hide();
    emit closed();
}

void ImageLightbox::refresh() {
    if (!m_state.isOpen())
        return;
    // The index is within the list because open() gives the state the list's own size as its
    // count.
    const auto& item = m_images.at(*m_state.index());
    m_image->setUrl(core::OutputUrl::parse(item.url));
    m_caption->setText(item.caption);
    m_caption->setVisible(!item.caption.isEmpty());
    m_counter->setText(m_state.counterText());
    m_counter->setVisible(!m_counter->text().isEmpty());
    m_previous->setEnabled(m_state.canGoPrevious());
    m_next->setEnabled(m_state.canGoNext());
    for (QToolButton* button : {m_previous, m_next}) {
        // A disabled arrow is faded to 0.2. setGraphicsEffect takes ownership and deletes the
        // effect set before, so a new one at each refresh does not pile up, and null restores full
        // strength.
        auto* effect = button->isEnabled() ? nullptr : new QGraphicsOpacityEffect(button);
        if (effect)
            effect->setOpacity(0.2);
        button->setGraphicsEffect(effect);
    }
    placeControls();
    update();
}

// Centres picture, caption and counter as one column. In 1000 x 800 the area is 920 x 720; with a
// caption 16 high and a counter 14 high, each plus a gap of 14, 662 remain for the picture. A
// loaded 1840 x 920 picture scales to 920 x 460, so top is 40 + (720 - 460 - 30 - 28) / 2 = 141
// and the caption starts at 615.
void ImageLightbox::placeControls() {
    const QRect area = rect().adjusted(40, 40, -40, -40);
    // Placed before the lightbox shows, so the texts decide, not the labels' visibility.
    const bool hasCaption = !m_caption->text().isEmpty();
    const bool hasCounter = !m_counter->text().isEmpty();
    const int captionHeight = hasCaption ? m_caption->heightForWidth(area.width()) + 14 : 0;
    const int counterHeight = hasCounter ? m_counter->sizeHint().height() + 14 : 0;
    const int imageWidth = std::min(1200, area.width());
    // At least 40 and at most 700 high, so a long caption in a low window cannot push the height
    // to zero or below.
    int imageHeight = std::min(700, std::max(40, area.height() - captionHeight - counterHeight));
    // The column hugs a loaded picture so its caption sits right under it.
    if (const QSize natural = m_image->imageSize(); !natural.isEmpty())
        imageHeight =
            std::min(imageHeight, natural.scaled(imageWidth, imageHeight, Qt::KeepAspectRatio).height());
    const int top = area.top() + (area.height() - imageHeight - captionHeight - counterHeight) / 2;
    m_image->setGeometry(area.left() + (area.width() - imageWidth) / 2, top, imageWidth, imageHeight);
    int y = top + imageHeight + 14;
    if (hasCaption) {
        m_caption->setGeometry(area.left(), y, area.width(), captionHeight - 14);
        y += captionHeight;
    }
    if (hasCounter)
        m_counter->setGeometry(area.left(), y, area.width(), counterHeight - 14);
    // Half the arrow's 36 pixels, so that its middle lies on the lightbox's.
    const int middle = height() / 2 - 18;
    m_previous->move(24, middle);
    m_next->move(width() - 24 - 36, middle);
    m_close->move(width() - 20 - 28, 20);
}

void ImageLightbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor backdrop(Qt::black);
    backdrop.setAlphaF(0.85);
    painter.fillRect(rect(), backdrop);
}

void ImageLightbox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Left:
        m_state.previous();
        refresh();
        break;
    case Qt::Key_Right:
        m_state.next();
        refresh();
        break;
    default:
        // The base class ignores the key, which lets it travel on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ImageLightbox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        close();
}

void ImageLightbox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

// Installed on the parent for resizes and, while open, on the application for keys, so it sees the
// events of every widget. A resize while hidden is skipped, as open() takes the parent's size
// afresh.
bool ImageLightbox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    auto* target = qobject_cast<QWidget*>(watched);
    // Only keys bound for this window are taken; a dialog or another window keeps its own Escape
    // and arrows.
    if (keyEvent && isVisible() && target && target->window() == window()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!ownsKey(key->key()))
            return QWidget::eventFilter(watched, event);
        // Accepting the override tells Qt the key is wanted as ordinary input, so no shortcut
        // fires and a KeyPress follows. That one is handled here directly, whichever widget has
        // the focus.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        else
            keyPressEvent(key);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool ImageLightbox::ownsKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Left || key == Qt::Key_Right;
}

// An open lightbox may be destroyed without close(), so the application's filter is removed here
// too; removing one that is not installed does nothing.
ImageLightbox::~ImageLightbox() {
    qApp->removeEventFilter(this);
}

} // namespace cadrel::app
