/*
 * Lays out the fill form and turns its keys into a copy or a cancel. The values live in the model:
 * each valuesChanged signal leads to refresh(), which rewrites the badge and the footer text from
 * it. Keys pressed in a child widget pass through eventFilter() and those reaching the form itself
 * through keyPressEvent(); both end in handleKey(), which emits cancelled() or tries the copy. The
 * first showing loads the remembered values, then focuses a field after a short delay.
 */
#include "app/quickpanel/QuickPanelVariableFillView.h"

#include "app/common/AppNotifications.h"
#include "app/quickpanel/QuickPanelView.h"
#include "app/quickpanel/VariableFillInputs.h"
#include "app/quickpanel/VariableFillModel.h"
#include "theme/AppColors.h"
#include "theme/ElidedLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

// Writes a colour as style sheet text. The opacity comes from `alpha`, a fraction from 0 to 1, and
// the colour's own alpha is ignored.
QString rgba(const QColor& color, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

// Plain text format keeps markup in a label's text from being rendered. The object name picks the
// dimmed colour in the form's style sheet, so a caller that renames the label opts out of it.
QLabel* smallLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName("secondaryText");
    QFont font = label->font();
    font.setPointSizeF(8.5);
    label->setFont(font);
    return label;
}

} // namespace

QuickPanelVariableFillView::QuickPanelVariableFillView(VariableFillModel* model, PromptCopier& copier,
                                                       QWidget* parent)
    : QWidget(parent), m_model(model), m_copier(copier) {
    // The caller creates the model without a parent; from here on it is deleted together with this
    // view.
    m_model->setParent(this);
    setObjectName("QuickPanelVariableFillView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(56);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(18, 0, 18, 0);
    headerLayout->setSpacing(12);
    // One line: a title wider than the card ends in "…" (the tooltip has it whole).
    auto* title = new theme::ElidedLabel(m_model->displayTitle(), header);
    title->setObjectName("fillTitle");
    QFont titleFont = title->font();
    titleFont.setPointSizeF(12);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    // With its width hint ignored, a long title cannot widen the card: it gets what the badge
    // leaves and elides.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLayout->addWidget(title, 1);
    m_badge = smallLabel(QString(), header);
    m_badge->setObjectName("fillBadge");
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    headerLayout->addWidget(m_badge, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet("background: rgba(255,255,255,0.2);");
    layout->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With many variables the rows scroll inside this height, so the header and footer stay in
    // view.
    scroll->setMaximumHeight(300);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_inputs = new VariableFillInputs(*m_model, {QString(), 8, 12}, scroll);
    m_inputs->layout()->setContentsMargins(20, 16, 20, 16);
    scroll->setWidget(m_inputs);
    layout->addWidget(scroll, 1);

    auto* footer = new QWidget(this);
    footer->setObjectName("fillFooter");
    footer->setFixedHeight(36);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(14, 0, 14, 0);
    footerLayout->setSpacing(14);
    footerLayout->addWidget(
        smallLabel(QStringLiteral("\u21E5 Next field \u00B7 \u21B5 Copy filled \u00B7 Esc Back"), footer));
    footerLayout->addStretch();
    m_remember = smallLabel(QString(), footer);
    footerLayout->addWidget(m_remember);
    layout->addWidget(footer);

    const QColor violet = theme::AppColors::violet().dark();
    setStyleSheet(
        QStringLiteral(
            "QLabel { color: rgba(255,255,255,0.92); }"
            "QLabel#secondaryText, QLabel#variableLabel { color: rgba(255,255,255,0.55); }"
            "QLineEdit#variableField { color: white; background: rgba(128,128,128,0.08); border: none;"
            " border-radius: 7px; padding: 7px 10px; font-size: 11pt; }"
            "QLineEdit#variableField:focus { background: %1; border: 1px solid %2; }"
            // The card is dark in either appearance: a chip not chosen is light on it.
            "QToolButton#variableOption { color: rgba(255,255,255,0.92); padding: 3px 12px;"
            " border-radius: 4px; }"
            "QToolButton#variableOption:checked { background: rgba(255,255,255,0.85);"
            " color: black; }"
            "QWidget#fillFooter { background: rgba(40,40,42,0.4); }")
            .arg(rgba(violet, 0.15), rgba(violet, 0.7)));

    // A field's style sheet would derive its placeholder from its text colour: it takes the card's.
    const auto watch = [this](const QList<QWidget*>& widgets) {
        const QColor placeholder = QuickPanelView::placeholderColor();
        for (QWidget* child : widgets) {
            // The filter sees a key before the child does, so Return and Escape work whichever
            // input has the focus.
            child->installEventFilter(this);
            if (auto* field = qobject_cast<QLineEdit*>(child)) {
                // Only the placeholder role is changed, on a copy of the field's palette; its
                // other colours stay.
                QPalette fieldPalette = field->palette();
                fieldPalette.setColor(QPalette::PlaceholderText, placeholder);
                field->setPalette(fieldPalette);
            }
        }
    };
    // The search is recursive but finds only widgets that exist by now, so it must follow the
    // building of the form. Rows made later arrive through rowsAdded.
    watch(findChildren<QWidget*>());
    connect(m_inputs, &VariableFillInputs::rowsAdded, this, watch);
    connect(m_model, &VariableFillModel::valuesChanged, this, &QuickPanelVariableFillView::refresh);
    AppNotifications::observe(this, [this](AppNotification notification, const QVariantMap&) {
        // showEvent() sets the focus only at the first showing; this covers fill mode being
        // announced at other times.
        if (notification == AppNotification::quickPanelDidEnterFillMode)
            QTimer::singleShot(focusDelayMs, this, [this] { m_model->focusFirstField(); });
    });
    // The badge and the remember label were created empty and get their first text here.
    refresh();
}

QString QuickPanelVariableFillView::badgeText() const {
    return m_model->badgeText();
}

QString QuickPanelVariableFillView::footerText() const {
    return m_model->rememberFooterText();
}

void QuickPanelVariableFillView::refresh() {
    const bool allSet = m_model->missingCount() == 0;
    // Green means nothing is missing, amber that something is. The green background is the same
    // green at alpha 64 of 255, about 0.25.
    const QColor fore = allSet ? theme::AppColors::green().dark() : theme::AppColors::amber().dark();
    const QColor back = allSet ? QColor(fore.red(), fore.green(), fore.blue(), 64)
                               : theme::AppColors::amberBackground().dark();
    m_badge->setText(m_model->badgeText());
    // name() gives "#rrggbb" without alpha, which suits the text; the translucent background has
    // to go through rgba().
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 3px 8px;")
                               .arg(fore.name(), rgba(back, back.alphaF())));
    m_remember->setText(m_model->rememberFooterText());
}

void QuickPanelVariableFillView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hiding and showing the panel again sends another show event; the remembered values are
    // loaded only once per form.
    if (m_appeared)
        return;
    m_appeared = true;
    m_model->loadRemembered();
    // Passing `this` as context drops the call if the view is deleted before the delay ends, as
    // can happen when the mode changes.
    QTimer::singleShot(focusDelayMs, this, [this] { m_model->focusFirstField(); });
}

void QuickPanelVariableFillView::copyFilled() {
    // When nothing was copied no signal goes out, so the form stays open for the missing value.
    if (m_model->copyFromPanel(m_copier))
        emit copied();
}

// Returns true when the key is used up. Modifiers are not looked at, so Ctrl+Return copies as
// well. Return counts as used even if the copy did not happen; Tab is left to Qt's normal focus
// movement.
bool QuickPanelVariableFillView::handleKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        copyFilled();
        return true;
    }
    return false;
}

bool QuickPanelVariableFillView::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first because the cast is valid only for key events. Returning true keeps
    // the key from the child.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// The filter sits on the children, not on the form, so keys that arrive here directly need the
// same handling. The rest go to the base class, which lets them travel on to the parent.
void QuickPanelVariableFillView::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

} // namespace cadrel::app
