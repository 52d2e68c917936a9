/*
 * Shows the selected model on a button and opens a search popup to pick another. The catalogue,
 * the selection and the query are kept here, and their setters pass them on to one row model that
 * the popup's list reads. The popup is built on the first opening, so the setters also work before
 * it exists. Typing and choosing both end in setQuery(), which filters the rows and then has
 * showRowsOrEmptyState() turn to the list or to a message. Only choose() emits selectionChosen();
 * setSelection() changes the field silently.
 */
#include "app/model-picker/ModelPickerField.h"

#include "app/common/PopupPlacement.h"
#include "app/model-picker/ModelPickerFilter.h"
#include "app/model-picker/ModelPickerList.h"
#include "app/model-picker/ModelPickerRows.h"
#include "theme/ColorMath.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/TextStyles.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

namespace Tokens = theme::MacDesignTokens;
using theme::ColorMath::css;
using theme::TextStyles::systemFont;

const int fieldHeight = 28;

// Plain text matters because a label made here later quotes what the user typed: by default a
// QLabel guesses the format, and a query that looks like HTML would be rendered as such.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A symbol drawn in one colour at a size in points.
QPixmap tinted(const QString& symbol, int size, const QColor& color) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), size, color, ratio);
}

} // namespace

ModelPickerField::ModelPickerField(std::function<void()> onRefresh, QWidget* parent)
    : QPushButton(parent), m_onRefresh(std::move(onRefresh)), m_rows(new ModelPickerRows(this)) {
    setObjectName(QStringLiteral("ModelPickerField"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(fieldHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, &ModelPickerField::showPopup);
}

QSize ModelPickerField::sizeHint() const {
    return {240, fieldHeight};
}

void ModelPickerField::setModels(const QList<core::AvailableModel>& models) {
    if (m_models == models)
        return;
    m_models = models;
    // The rows must take the new list before showRowsOrEmptyState() counts them.
    m_rows->setModels(models);
    update();
    showRowsOrEmptyState();
}

void ModelPickerField::setSelection(const QString& slug) {
    if (m_selection == slug)
        return;
    m_selection = slug;
    m_rows->setSelection(slug);
    update();
}

void ModelPickerField::setQuery(const QString& query) {
    m_query = query;
    // Setting the text makes the search box emit textChanged, which calls this method again; the
    // inner call finds the texts equal and does not set them a second time. The same test leaves
    // the box alone while the user types, where setText() would throw the cursor to the end.
    if (m_search && m_search->text() != query)
        m_search->setText(query);
    m_rows->setQuery(query);
    // A new query shows its rows from the top.
    if (m_list)
        m_list->scrollToTop();
    showRowsOrEmptyState();
}

// The first model with the selected slug, or null when the list has none. The pointer leads into
// m_models and holds only until setModels() replaces them.
const core::AvailableModel* ModelPickerField::currentModel() const {
    for (const core::AvailableModel& model : m_models) {
        if (model.slug == m_selection)
            return &model;
    }
    return nullptr;
}

void ModelPickerField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.5 wide pen is centred on the path, so an inset of 0.25 keeps the whole outline inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(box, 7, 7);
    QColor fill = palette().color(QPalette::Text);
    fill.setAlphaF(0.06);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(Tokens::hairline().resolve(this), 0.5));
    painter.drawPath(shape);

    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const int chevronSize = 9;
    // The right margin holds the chevron, 9 from the edge, and a gap of 4. In a field 240 wide the
    // text runs from 9 to 217 and the chevron from 222 to 230.
    QRect text = rect().adjusted(9, 0, -(9 + chevronSize + 4), 0);
    if (const core::AvailableModel* model = currentModel()) {
        QFont providerFont = systemFont(11, QFont::Medium);
        painter.setFont(providerFont);
        painter.setPen(secondary);
        const int providerWidth = QFontMetrics(providerFont).horizontalAdvance(model->provider);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, model->provider);
        text.setLeft(text.left() + providerWidth + 8);
        const QFont labelFont = systemFont(12, QFont::DemiBold);
        painter.setFont(labelFont);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(labelFont).elidedText(model->label, Qt::ElideRight, text.width()));
    } else {
        const QFont font = systemFont(12, QFont::Normal, true);
        painter.setFont(font);
        painter.setPen(secondary);
        // A selection that matches no model shows its bare slug, so the choice stays readable; the
        // prompt appears only when nothing is selected.
        const QString shown = m_selection.isEmpty() ? QStringLiteral("Select a model") : m_selection;
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(shown, Qt::ElideRight, text.width()));
    }
    const QPixmap chevron = tinted(QStringLiteral("chevron.up.chevron.down"), chevronSize, secondary);
    if (!chevron.isNull())
        painter.drawPixmap(width() - 9 - chevronSize, (height() - chevronSize) / 2, chevronSize, chevronSize,
                           chevron);
}

// The page is chosen after building, since showRowsOrEmptyState() does nothing before the list
// exists. The placement is given a point 4 below the field and a height 4 above it.
void ModelPickerField::showPopup() {
    if (!m_popup)
        buildPopup();
    showRowsOrEmptyState();
    PopupPlacement::place(m_popup, mapToGlobal(QPoint(0, height() + 4)), mapToGlobal(QPoint(0, 0)).y() - 4);
    m_popup->show();
    m_search->setFocus();
}

void ModelPickerField::buildPopup() {
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("ModelPickerPopup"));
    m_popup->setFixedSize(360, 380);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(m_popup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(12, 9, 12, 9);
    searchRow->setSpacing(6);
    auto* glass = new QLabel(m_popup);
    glass->setPixmap(
        tinted(QStringLiteral("magnifyingglass"), 11, palette().color(QPalette::PlaceholderText)));
    searchRow->addWidget(glass);
    m_search = new theme::LongLineEdit(m_popup);
    m_search->setObjectName(QStringLiteral("modelSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search models, providers, slugs…"));
    m_search->setFrame(false);
    m_search->setFont(systemFont(12));
    // Filled before the signal is connected, so restoring the stored query does not run setQuery()
    // while the list is still missing.
    m_search->setText(m_query);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
    searchRow->addWidget(m_search, 1);
    if (m_onRefresh) {
        auto* refresh = new QToolButton(m_popup);
        refresh->setObjectName(QStringLiteral("refreshModels"));
        refresh->setAutoRaise(true);
        refresh->setIcon(
            QIcon(tinted(QStringLiteral("arrow.clockwise"), 11, palette().color(QPalette::PlaceholderText))));
        refresh->setIconSize(QSize(11, 11));
        refresh->setToolTip(QStringLiteral("Refresh model list from OpenRouter"));
        connect(refresh, &QToolButton::clicked, this, [this] { m_onRefresh(); });
        searchRow->addWidget(refresh);
    }
    column->addLayout(searchRow);
    auto* divider = new QFrame(m_popup);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(css(Tokens::hairline().resolve(this))));
    column->addWidget(divider);

    m_body = new QStackedWidget(m_popup);
    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* question = new QLabel(empty);
    question->setAlignment(Qt::AlignCenter);
    question->setPixmap(
        tinted(QStringLiteral("questionmark.circle"), 22, palette().color(QPalette::PlaceholderText)));
    emptyColumn->addWidget(question);
    m_emptyLabel = plainLabel(QString(), systemFont(12), empty);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setForegroundRole(QPalette::PlaceholderText);
    emptyColumn->addWidget(m_emptyLabel);
    emptyColumn->addStretch(1);
    // The empty page goes in first and the list second: showRowsOrEmptyState() addresses them as 0
    // and 1.
    m_body->addWidget(empty);

    m_list = new ModelPickerList(*m_rows, m_body);
    m_list->setObjectName(QStringLiteral("modelList"));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QString slug = index.data(ModelPickerRows::slugRole).toString();
        if (!slug.isEmpty())
            choose(slug);
    });
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);
}

void ModelPickerField::showRowsOrEmptyState() {
    // The list is the last of the popup's widgets to be created, so this test also covers m_body
    // and m_emptyLabel.
    if (!m_list)
        return;
    if (m_rows->rowCount() == 0) {
        m_emptyLabel->setText(ModelPickerFilter::emptyText(!m_models.isEmpty(), m_query));
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentIndex(1);
}

// Clearing the query means the next opening lists the whole catalogue, while a popup dismissed
// without a choice keeps its filter. The selection is stored before the signal goes out, so a
// receiver that reads selection(), or calls setSelection() with the same slug, meets the new
// state.
void ModelPickerField::choose(const QString& slug) {
    m_selection = slug;
    m_rows->setSelection(slug);
    if (m_popup)
        m_popup->hide();
    setQuery(QString());
    update();
    emit selectionChosen(slug);
}

} // namespace cadrel::app
