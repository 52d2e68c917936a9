/*
 * Lists the stored runs in a popup and turns clicks on a row into signals or store calls. The
 * constructor builds the fixed frame once, with one page for no runs and one for the rows. After
 * that each change goes the same way: m_entries is taken from the store or emptied, then rebuild()
 * throws the rows away and makes them anew with row(). Restoring a run and saving it as a prompt
 * are only signalled, while removing and clearing act on the store directly. The store is held by
 * reference and must outlive the popup.
 */
#include "app/playground/PlaygroundHistoryPopover.h"

#include "app/playground/PlaygroundHistoryFormat.h"
#include "app/playground/PlaygroundHistoryStore.h"
#include "app/playground/PlaygroundIcons.h"
#include "app/playground/PlaygroundNotifications.h"
#include "app/playground/PlaygroundWidgets.h"
#include "core/api/NotificationCenter.h"
#include "theme/LongLineBreaks.h"
#include "theme/MacDesignTokens.h"
#include "theme/TextStyles.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

namespace Tokens = theme::MacDesignTokens;
using PlaygroundWidgets::css;
using PlaygroundWidgets::divider;
using PlaygroundWidgets::plainLabel;
using PlaygroundWidgets::withAlpha;
using theme::TextStyles::systemFont;
namespace Format = PlaygroundHistoryFormat;

QToolButton* rowButton(const QString& symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // The same 22 px is taken off the text width in row(), so the two must change together.
    button->setFixedSize(22, 22);
    button->setIcon(PlaygroundIcons::secondary(symbol, parent, 10));
    button->setIconSize(QSize(10, 10));
    button->setToolTip(help);
    // The button shows only an icon, so the tooltip's words also serve screen readers.
    button->setAccessibleName(help);
    return button;
}

// A row that reports clicks anywhere on it that no button took.
class HistoryRow : public QWidget {
public:
    std::function<void()> onClick;
    using QWidget::QWidget;

protected:
    // QWidget ignores a press by default, which would pass it to the parent and the release with
    // it; accepting it keeps the release coming here. A button in the row takes its own press, so
    // it does not set off onClick.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QWidget::mouseReleaseEvent(event);
        // Letting go outside the row cancels the click.
        if (onClick && rect().contains(mapFromGlobal(QCursor::pos())))
            onClick();
    }
};

} // namespace

PlaygroundHistoryPopover::PlaygroundHistoryPopover(PlaygroundHistoryStore& store, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_store(store) {
    setObjectName(QStringLiteral("PlaygroundHistoryPopover"));
    setFrameShape(QFrame::StyledPanel);
    // Set before the reload() at the end, since row() works out its text width from width().
    setFixedSize(380, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(12, 9, 12, 9);
    header->setSpacing(6);
    auto* clock = new QLabel(this);
    clock->setPixmap(PlaygroundIcons::tinted(QStringLiteral("clock.arrow.circlepath"), 11,
                                             palette().color(QPalette::PlaceholderText)));
    header->addWidget(clock);
    header->addWidget(plainLabel(QStringLiteral("Run History"), systemFont(12, QFont::DemiBold), this));
    m_count = plainLabel(QString(), systemFont(10, QFont::Medium), this, true);
    m_count->setObjectName(QStringLiteral("countBadge"));
    m_count->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 7px; padding: 1px 5px; }")
                               .arg(css(withAlpha(QColor(128, 128, 128), 0.1))));
    header->addWidget(m_count);
    header->addStretch(1);
    header->addWidget(plainLabel(QStringLiteral("Last %1 runs").arg(PlaygroundHistoryStore::limit),
                                 systemFont(10), this, true));
    column->addLayout(header);
    column->addWidget(divider(this));

    // Page 0 is the empty note and page 1 the list; rebuild() picks them by index, so the order of
    // the two addWidget calls matters.
    m_body = new QStackedWidget(this);
    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(20, 20, 20, 20);
    emptyColumn->setSpacing(6);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyIcon->setPixmap(
        PlaygroundIcons::tinted(QStringLiteral("clock"), 26, palette().color(QPalette::PlaceholderText)));
    emptyColumn->addWidget(emptyIcon);
    QLabel* none = plainLabel(QStringLiteral("No runs yet"), systemFont(12, QFont::DemiBold), empty, true);
    none->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(none);
    QLabel* hint = plainLabel(QStringLiteral("Successful Playground runs are kept here automatically."),
                              systemFont(11), empty, true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    // Its lines take the full 240 and the row centres it: a label aligned in the column got the
    // narrow width of its hint but the height its lines take at the column's width, which cut them.
    hint->setFixedWidth(240);
    auto* hintRow = new QHBoxLayout();
    hintRow->addStretch(1);
    hintRow->addWidget(hint);
    hintRow->addStretch(1);
    emptyColumn->addLayout(hintRow);
    emptyColumn->addStretch(1);
    m_body->addWidget(empty);

    auto* listPage = new QWidget(m_body);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto* scroll = new QScrollArea(listPage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(rows);
    listColumn->addWidget(scroll, 1);
    listColumn->addWidget(divider(listPage));
    // Part of the list page, so the clear button goes away with the rows when there are none.
    m_footer = new QWidget(listPage);
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(12, 8, 12, 8);
    footer->addStretch(1);
    auto* clear = new QPushButton(QStringLiteral("Clear all history"), m_footer);
    clear->setObjectName(QStringLiteral("clearHistory"));
    clear->setFlat(true);
    clear->setFont(systemFont(11, QFont::Medium));
    clear->setStyleSheet(QStringLiteral("QPushButton { color: #ff3b30; border: none; }"));
    connect(clear, &QPushButton::clicked, this, &PlaygroundHistoryPopover::clearAll);
    footer->addWidget(clear);
    listColumn->addWidget(m_footer);
    m_body->addWidget(listPage);
    column->addWidget(m_body, 1);

    // With this popup as context the connection ends when it is destroyed.
    connect(&core::NotificationCenter::instance(), &core::NotificationCenter::posted, this,
            [this](const QString& name) {
                if (name == PlaygroundNotifications::historyChanged)
                    reload();
            });
    reload();
}

void PlaygroundHistoryPopover::reload() {
    // load() waits for appends still being written, so a run already queued for saving is in the
    // list.
    m_entries = m_store.load();
    rebuild();
}

void PlaygroundHistoryPopover::remove(const QUuid& id) {
    m_entries = m_store.remove(id);
    rebuild();
}

void PlaygroundHistoryPopover::clearAll() {
    m_store.clear();
    m_entries.clear();
    rebuild();
    // Tells the other listeners too, such as the notice, whose failure text the store has just
    // reset.
    core::NotificationCenter::instance().post(PlaygroundNotifications::historyChanged);
}

void PlaygroundHistoryPopover::rebuild() {
    // takeAt hands over the layout item but not its widget, so each is disposed of separately; the
    // closing stretch has no widget.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // Deferred, because remove() runs from the click of a button inside one of these rows,
        // which must live until its signal has returned.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_count->setVisible(!m_entries.isEmpty());
    m_count->setText(QString::number(m_entries.size()));
    m_body->setCurrentIndex(m_entries.isEmpty() ? 0 : 1);
    QWidget* parent = m_rows->parentWidget();
    for (const PlaygroundHistoryEntry& entry : m_entries) {
        m_rows->addWidget(row(entry, parent));
        m_rows->addWidget(divider(parent));
    }
    // Takes the spare height, so a few rows stay at the top.
    m_rows->addStretch(1);
}

// Builds one clickable row, with the texts on the left and two buttons on the right. The title and
// preview are cut by measured width before the layout sees them; in the popup's 380 px they get
// 380 - 24 - 22 - 8 - 4 = 322.
QWidget* PlaygroundHistoryPopover::row(const PlaygroundHistoryEntry& entry, QWidget* parent) {
    // The popup's width less the row's padding, the buttons' column and the spacing between.
    const int textWidth = width() - 2 * 12 - 22 - 8 - 4;
    auto* row = new HistoryRow(parent);
    row->setObjectName(QStringLiteral("historyRow"));
    row->setCursor(Qt::PointingHandCursor);
    // Copies the entry, since rebuild() may follow a change of m_entries while the old row still
    // waits to be deleted.
    row->onClick = [this, entry] { emit selected(entry); };
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(8);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto* title = new QHBoxLayout();
    title->setSpacing(6);
    QLabel* titleLabel = plainLabel(QString(), systemFont(12, QFont::DemiBold), row);
    titleLabel->setObjectName(QStringLiteral("historyTitle"));
    // Ignored keeps a long title from asking for its full width and widening the row.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(titleLabel, 1);
    // Shrinks below if there is an image mark: one 12 px wide would leave 322 - 12 - 6 = 304.
    int titleWidth = textWidth;
    if (!entry.images.isEmpty()) {
        auto* photo = new QLabel(row);
        photo->setObjectName(QStringLiteral("photoMark"));
        photo->setPixmap(
            PlaygroundIcons::tinted(QStringLiteral("photo.fill"), 9, Tokens::pinkText().resolve(row)));
        title->addWidget(photo);
        // The mark stands beside the title on its line: the title ends where the mark begins.
        titleWidth -= photo->sizeHint().width() + title->spacing();
    }
    // Cut to 80 characters first, so a huge line is not measured whole, then to the pixels; max
    // keeps the width from going below zero.
    titleLabel->setText(titleLabel->fontMetrics().elidedText(
        Format::firstCharacters(Format::firstNonEmptyLine(entry.userMessage), 80), Qt::ElideRight,
        std::max(0, titleWidth)));
    texts->addLayout(title);
    // With an average character of 6 px the limit below is 2 * 322 - 48 = 596: the eight
    // characters held back make up for the space that wrapping leaves at the end of the first
    // line. Break points go in after eliding, so they do not count in the measuring.
    QLabel* preview = plainLabel(QString(), systemFont(11), row, true);
    // At most two lines: what would not fit in two widths of the column ends in an ellipsis. An
    // unbroken run gets break points, or it would not wrap and would widen the popover.
    preview->setText(theme::LongLineBreaks::shownInLabel(preview->fontMetrics().elidedText(
        Format::firstCharacters(Format::firstNonEmptyLine(entry.responseText), 120), Qt::ElideRight,
        2 * textWidth - preview->fontMetrics().averageCharWidth() * 8)));
    preview->setWordWrap(true);
    texts->addWidget(preview);
    QStringList meta{Format::shortModelName(entry.model), QStringLiteral("·"), Format::time(entry.timestamp)};
    // A run of 0 ms, the field's default, shows no duration; 2345 adds "· 2.3s".
    if (entry.durationMs >= 1)
        meta << QStringLiteral("·") << Format::duration(entry.durationMs);
    texts->addWidget(plainLabel(meta.join(u' '), systemFont(10, QFont::Normal, true), row, true));
    layout->addLayout(texts, 1);

    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(4);
    QToolButton* save =
        rowButton(QStringLiteral("tray.and.arrow.down"), QStringLiteral("Save as Prompt"), row);
    connect(save, &QToolButton::clicked, this, [this, entry] { emit saveAsPromptRequested(entry); });
    QToolButton* removeButton =
        rowButton(QStringLiteral("xmark"), QStringLiteral("Remove from history"), row);
    const QUuid id = entry.id;
    connect(removeButton, &QToolButton::clicked, this, [this, id] { remove(id); });
    buttons->addWidget(save);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return row;
}

} // namespace cadrel::app
