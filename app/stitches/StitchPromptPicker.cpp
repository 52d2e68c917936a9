#include "app/stitches/StitchPromptPicker.h"

#include "app/common/LibraryIndex.h"
#include "app/stitches/StitchStyle.h"
#include "app/stitches/StitchTexts.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

constexpr char kIdProperty[] = "cadrelPromptId";

QString badgeStyle(StitchPickerSelection::Badge badge) {
    switch (badge) {
    case StitchPickerSelection::Badge::included:
        return QStringLiteral("background:rgba(128,128,128,46);border-radius:13px;font-weight:700;");
    case StitchPickerSelection::Badge::numbered:
        return QStringLiteral("background:#0A84FF;color:white;border-radius:13px;font-weight:600;");
    case StitchPickerSelection::Badge::none:
        break;
    }
    return QStringLiteral("background:rgba(128,128,128,20);border-radius:13px;");
}

} // namespace

StitchPromptPicker::StitchPromptPicker(LibraryIndex& index, QSet<qint64> alreadyIncluded,
                                       const QString& title, ConfirmLabel confirmLabel, OnConfirm onConfirm,
                                       QWidget* parent)
    : QDialog(parent), m_index(index), m_selection(std::move(alreadyIncluded)),
      m_confirmLabel(std::move(confirmLabel)), m_onConfirm(std::move(onConfirm)) {
    setObjectName(QStringLiteral("StitchPromptPicker"));
    setWindowTitle(title);
    setFixedSize(520, 540);
    QVBoxLayout* layout = StitchStyle::styledBody(this, QStringLiteral("surface"));
    QWidget* body = layout->parentWidget();

    layout->addLayout(StitchStyle::sheetHeader(this, body, title));
    layout->addWidget(StitchStyle::rule(body));

    auto* searchBox = new QWidget(body);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setAttribute(Qt::WA_StyledBackground);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 6, 12, 6);
    searchRow->setSpacing(6);
    searchRow->addWidget(
        StitchStyle::plainLabel(QStringLiteral("\u2315"), QStringLiteral("tertiary"), searchBox));
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search prompts by title or tag\u2026"));
    connect(m_search, &QLineEdit::textChanged, this, &StitchPromptPicker::setQuery);
    searchRow->addWidget(m_search, 1);
    auto* searchWrap = new QVBoxLayout;
    searchWrap->setContentsMargins(16, 8, 16, 8);
    searchWrap->addWidget(searchBox);
    layout->addLayout(searchWrap);
    layout->addWidget(StitchStyle::rule(body));

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rowsHost = new QWidget(scroll);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(8, 4, 8, 4);
    m_rows->setSpacing(2);
    m_empty = StitchStyle::plainLabel(QString(), QStringLiteral("secondary"), m_rowsHost);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_rows->addWidget(m_empty, 1);
    m_rows->addStretch(1);
    scroll->setWidget(m_rowsHost);
    layout->addWidget(scroll, 1);
    layout->addWidget(StitchStyle::rule(body));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 10);
    footer->addStretch(1);
    footer->addWidget(StitchStyle::cancelButton(this, body));
    m_confirm = new QPushButton(body);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    connect(m_confirm, &QPushButton::clicked, this, &StitchPromptPicker::confirm);
    footer->addWidget(m_confirm);
    layout->addLayout(footer);

    StitchStyle::onConfirmKeys(this, [this] { confirm(); });

    connect(&m_index, &LibraryIndex::promptsChanged, this, [this] {
        reloadPrompts();
        rebuildRows();
    });
    // The search field has no submit action: Return alone presses no button.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    reloadPrompts();
    rebuildRows();
}

StitchPromptPicker* StitchPromptPicker::present(LibraryIndex& index, QSet<qint64> alreadyIncluded,
                                                const QString& title, ConfirmLabel confirmLabel,
                                                OnConfirm onConfirm, QWidget* parent) {
    auto* picker = new StitchPromptPicker(index, std::move(alreadyIncluded), title, std::move(confirmLabel),
                                          std::move(onConfirm), parent ? parent->window() : nullptr);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    picker->open();
    return picker;
}

void StitchPromptPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_search->setFocus();
}

void StitchPromptPicker::reloadPrompts() {
    m_prompts.clear();
    for (const core::CachedPromptPtr& prompt : m_index.allPrompts())
        if (!prompt->archived() && !prompt->deletedAt())
            m_prompts.append(prompt);
}

void StitchPromptPicker::setQuery(const QString& query) {
    if (m_query == query)
        return;
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    rebuildRows();
}

void StitchPromptPicker::rebuildRows() {
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    int at = 0;
    for (const core::CachedPromptPtr& prompt : m_prompts) {
        if (!StitchTexts::pickerMatches(*prompt, m_query))
            continue;
        const qint64 id = prompt->id();
        const bool included = m_selection.isIncluded(id);
        auto* row = new QPushButton(m_rowsHost);
        row->setProperty(kIdProperty, id);
        row->setObjectName(QStringLiteral("plain"));
        row->setEnabled(!included);
        row->setAutoDefault(false);
        row->setMinimumHeight(46);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(12);
        auto* badge = new QLabel(row);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setFixedSize(26, 26);
        badge->setAlignment(Qt::AlignCenter);
        line->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = StitchStyle::plainLabel(
            prompt->title().isEmpty() ? QStringLiteral("Untitled") : prompt->title(), QString(), row);
        QFont font = title->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        title->setFont(font);
        QLabel* subtitle = StitchStyle::plainLabel(StitchTexts::pickerSubtitle(*prompt, included),
                                                   QStringLiteral("tertiary"), row);
        QFont small = subtitle->font();
        small.setPixelSize(11);
        subtitle->setFont(small);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        if (included) {
            title->setEnabled(false);
            subtitle->setEnabled(false);
        }
        connect(row, &QPushButton::clicked, this, [this, id] { toggle(id); });
        m_rows->insertWidget(at++, row);
        m_rowWidgets.append(row);
    }
    if (m_rowWidgets.isEmpty())
        m_empty->setText(m_prompts.isEmpty() ? QStringLiteral("Create at least one prompt before stitching.")
                                             : QStringLiteral("No prompts match that search."));
    m_empty->setVisible(m_rowWidgets.isEmpty());
    refreshSelection();
}

void StitchPromptPicker::toggle(qint64 id) {
    m_selection.toggle(id);
    refreshSelection();
}

QString StitchPromptPicker::badgeText(qint64 id) const {
    switch (m_selection.badge(id)) {
    case StitchPickerSelection::Badge::included:
        return QStringLiteral("\u2713");
    case StitchPickerSelection::Badge::numbered:
        return QString::number(*m_selection.position(id) + 1);
    case StitchPickerSelection::Badge::none:
        break;
    }
    return {};
}

void StitchPromptPicker::refreshSelection() {
    for (QWidget* row : std::as_const(m_rowWidgets)) {
        const qint64 id = row->property(kIdProperty).toLongLong();
        auto* badge = row->findChild<QLabel*>(QStringLiteral("badge"));
        const StitchPickerSelection::Badge kind = m_selection.badge(id);
        badge->setText(badgeText(id));
        badge->setStyleSheet(badgeStyle(kind));
        row->setStyleSheet(
            kind == StitchPickerSelection::Badge::numbered
                ? QStringLiteral("QPushButton{background:rgba(10,132,255,26);border-radius:8px;}")
                : QStringLiteral("QPushButton{background:transparent;border:none;}"));
    }
    const int count = int(m_selection.order().size());
    m_confirm->setText(m_confirmLabel ? m_confirmLabel(count) : QString());
    m_confirm->setEnabled(count > 0);
}

void StitchPromptPicker::confirm() {
    // One choice, one write: a second click or Ctrl+Return arriving before the picker has closed
    // would create the stitch again.
    if (m_selection.order().isEmpty() || m_confirmed)
        return;
    m_confirmed = true;
    const QList<qint64> order = m_selection.order();
    if (m_onConfirm)
        m_onConfirm(order);
    accept();
}

QList<qint64> StitchPromptPicker::visibleIds() const {
    QList<qint64> ids;
    for (const QWidget* row : m_rowWidgets)
        ids.append(row->property(kIdProperty).toLongLong());
    return ids;
}

QString StitchPromptPicker::emptyMessage() const {
    return m_rowWidgets.isEmpty() ? m_empty->text() : QString();
}

} // namespace cadrel::app
