#include "app/common/ToastOverlay.h"

#include "app/common/ToastController.h"
#include "app/common/ToastPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace cadrel::app {

namespace {
constexpr int bottomInset = 24;
constexpr int animationMs = 250;
constexpr int sideInset = 24;
constexpr int widestText = 520;
} // namespace

ToastOverlay::ToastOverlay(ToastController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_label(new QLabel(this)), m_dismiss(new QToolButton(this)),
      m_details(new QToolButton(this)), m_slide(new QPropertyAnimation(this, "pos", this)), m_fade(nullptr) {
    setObjectName("ToastOverlay");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(m_label, 1);
    QFont font = m_label->font();
    font.setWeight(QFont::Medium);
    m_label->setFont(font);
    m_label->setTextFormat(Qt::PlainText);
    // A long report (an import's failures) wraps instead of running off the window.
    m_label->setWordWrap(true);
    m_details->setObjectName(QStringLiteral("toastDetails"));
    m_details->setText(QStringLiteral("Details\u2026"));
    m_details->setToolTip(QStringLiteral("Show what went wrong in detail"));
    m_details->setCursor(Qt::PointingHandCursor);
    m_details->hide();
    layout->addWidget(m_details, 0, Qt::AlignVCenter);
    connect(m_details, &QToolButton::clicked, this, &ToastOverlay::showDetails);
    m_dismiss->setText(QStringLiteral("\u2715"));
    m_dismiss->setAutoRaise(true);
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->hide();
    layout->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    connect(m_dismiss, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->clear();
    });

    auto* opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(opacity);
    m_fade = new QPropertyAnimation(opacity, "opacity", this);
    for (QPropertyAnimation* animation : {m_slide, m_fade}) {
        animation->setDuration(animationMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_showing)
            hide();
    });
    // What moved while the toast slid in is taken into account once it rests.
    connect(m_slide, &QPropertyAnimation::finished, this, [this] {
        if (m_showing)
            place();
    });

    hide();
    connect(controller, &ToastController::messageChanged, this, &ToastOverlay::update);
    update(controller->message());
}

void ToastOverlay::showDetails() {
    if (!m_controller || !m_controller->message())
        return;
    // The report stays as it was; the box says it again with the technical text beneath.
    auto* box = new QMessageBox(QMessageBox::Warning, m_controller->details().title, *m_controller->message(),
                                QMessageBox::Ok, parentWidget()->window());
    box->setObjectName(QStringLiteral("toastDetailsBox"));
    box->setTextFormat(Qt::PlainText);
    box->setDetailedText(m_controller->details().text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    // The user asked for the details: they show at once, not behind a second button.
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::ActionRole)
            button->click();
    }
}

QString ToastOverlay::text() const {
    return m_label->text();
}

void ToastOverlay::update(const std::optional<QString>& message) {
    if (message) {
        const bool untilDismissed = m_controller && m_controller->untilDismissed();
        setAttribute(Qt::WA_TransparentForMouseEvents, !untilDismissed);
        m_dismiss->setVisible(untilDismissed);
        m_details->setVisible(untilDismissed && !m_controller->details().text.isEmpty());
        m_label->setText(*message);
        const int widest = std::max(120, std::min(widestText, parentWidget()->width() - 2 * sideInset - 60));
        m_label->setMaximumWidth(widest);
        // A wrapping label picks a narrow width of its own and breaks a text that fits on one line
        // (at the hyphen of a file name): it is held at the text's one-line width, up to the widest.
        m_label->setMinimumWidth(std::min(widest, m_label->fontMetrics().horizontalAdvance(*message) + 1));
        adjustSize();
        if (m_showing) {
            place();
            return;
        }
        m_showing = true;
        followLayout(true);
        const QRect rest = restingGeometry();
        setGeometry(rest);
        show();
        raise();
        m_slide->setStartValue(QPoint(rest.x(), parentWidget()->height()));
        m_slide->setEndValue(rest.topLeft());
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
    } else {
        if (!m_showing)
            return;
        m_showing = false;
        followLayout(false);
        m_slide->setStartValue(pos());
        m_slide->setEndValue(QPoint(x(), parentWidget()->height()));
        m_fade->setStartValue(1.0);
        m_fade->setEndValue(0.0);
    }
    m_slide->stop();
    m_fade->stop();
    m_slide->start();
    m_fade->start();
}

QRect ToastOverlay::restingGeometry() const {
    return ToastPlacement::resting(parentWidget()->rect(), sizeHint(), bottomInset, controlsToKeepClear());
}

QList<QRect> ToastOverlay::controlsToKeepClear() const {
    QWidget* host = parentWidget();
    QList<QRect> controls;
    for (QWidget* widget : host->findChildren<QWidget*>()) {
        // What the user acts on; scroll bars run the height of a column and are left to be covered.
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                             qobject_cast<QLineEdit*>(widget) || qobject_cast<QSlider*>(widget);
        if (!control || !widget->isVisible() || widget->window() != host->window() || isAncestorOf(widget))
            continue;
        // Only the part its scroll areas and panes show.
        QRect shown(widget->mapTo(host, QPoint(0, 0)), widget->size());
        for (QWidget* above = widget->parentWidget(); above && above != host && !shown.isEmpty();
             above = above->parentWidget())
            shown &= QRect(above->mapTo(host, QPoint(0, 0)), above->size());
        if (!shown.isEmpty())
            controls.append(shown);
    }
    return controls;
}

void ToastOverlay::place() {
    if (m_slide->state() != QAbstractAnimation::Running)
        setGeometry(restingGeometry());
}

void ToastOverlay::placeSoon() {
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_placeQueued = false;
        if (m_showing)
            place();
    });
}

// While a toast shows, whatever appears, goes or moves in its window (a section switched, a pane
// laid out) may bring a control under it.
void ToastOverlay::followLayout(bool follow) {
    if (follow == m_following)
        return;
    m_following = follow;
    if (follow)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    if (m_showing && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != this && !isAncestorOf(widget) && widget->window() == window())
            placeSoon();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A capsule while it is one line; a wrapped report gets rounded corners.
    const qreal radius = std::min(area.height() / 2, 18.0);
    capsule.addRoundedRect(area, radius, radius);
    painter.fillPath(capsule, palette().color(QPalette::Window));
    painter.setPen(QColor(0, 0, 0, int(255 * 0.15)));
    painter.drawPath(capsule);
}

} // namespace cadrel::app
