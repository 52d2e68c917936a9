/*
 * Shows the last run: a header with model name, busy bar, summary and buttons, above an area that
 * switches between error, hint and response. Everything displayed is read from the model in one
 * refresh, which runs at once on a model, key or palette change and at a limited pace while text
 * streams in. Buttons act on the model or the controller, and the resulting change comes back
 * through refresh. History opens in a popover whose entries can be restored or saved as prompts.
 * Saving a prompt runs in an object owned by the controller, so it can outlive the pane.
 */
#include "app/playground/PlaygroundResponsePane.h"
#include "app/common/PopupPlacement.h"
#include "app/outputs/ImageSaver.h"

#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundHistoryFormat.h"
#include "app/playground/PlaygroundHistoryNotice.h"
#include "app/playground/PlaygroundHistoryPopover.h"
#include "app/playground/PlaygroundIcons.h"
#include "app/playground/PlaygroundModel.h"
#include "app/playground/PlaygroundResponseTextView.h"
#include "app/playground/PlaygroundWidgets.h"
#include "app/playground/SaveAsPromptSheet.h"
#include "app/playground/SaveRunAsPrompt.h"
#include "core/sync/LocalWrites.h"
#include "theme/FlowLayout.h"
#include "theme/LongLineBreaks.h"
#include "theme/MacDesignTokens.h"
#include "theme/PlainToolTip.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace cadrel::app {
namespace {

namespace Tokens = theme::MacDesignTokens;
using PlaygroundWidgets::css;
using PlaygroundWidgets::plainLabel;
using PlaygroundWidgets::withAlpha;
using theme::TextStyles::systemFont;

// These values are both the insert positions and the page indexes of the stack, so buildArea() has
// to insert its pages in this order.
enum AreaPage { errorPage, emptyPage, responsePage };
// How long, in milliseconds, the copy button reads "Copied".
const int copiedMs = 1500;

QToolButton* headerButton(const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(systemFont(11));
    button->setIconSize(QSize(11, 11));
    // Fixed in both directions, so spare header width goes to the summary and not to the buttons.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Called again at every refresh, because text, symbol and colour may all have changed. The minimum
// width is taken last, once the new text and icon count in the size hint.
void setLabel(QToolButton* button, const QString& text, const QString& symbol, const QColor& color) {
    button->setText(text);
    // The same colours when disabled: "Saved" keeps its green check.
    const QPixmap pixmap = PlaygroundIcons::tinted(symbol, 11, color);
    QIcon icon(pixmap);
    // Without a pixmap of its own for the disabled state, Qt would draw a greyed version of this
    // one.
    icon.addPixmap(pixmap, QIcon::Disabled);
    button->setIcon(icon);
    // Whole labels: a header short of room moves its buttons to a row of their own.
    button->setMinimumWidth(button->sizeHint().width());
}

} // namespace

PlaygroundResponsePane::PlaygroundResponsePane(PlaygroundController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_model(controller.model()) {
    setObjectName(QStringLiteral("PlaygroundResponsePane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(PlaygroundHistoryNotice::make(controller.services().history, this));
    // Header and area are built before any signal is connected: refresh() uses their widgets
    // without checking that they exist.
    column->addWidget(buildHeader());
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("hairline"));
    line->setFixedHeight(1);
    column->addWidget(line);
    column->addWidget(buildArea(), 1);
    m_refreshTimer = new QTimer(this);
    // Single shot: the timer runs once for a batch of streamed pieces and rests until the next
    // piece arrives.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kStreamRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &PlaygroundResponsePane::refresh);
    connect(&m_model, &PlaygroundModel::changed, this, &PlaygroundResponsePane::refresh);
    // Streamed text takes the slower path through the timer; the other signals refresh directly.
    connect(&m_model, &PlaygroundModel::responseTextGrew, this, &PlaygroundResponsePane::textGrew);
    connect(&m_controller, &PlaygroundController::apiKeyChanged, this, &PlaygroundResponsePane::refresh);
    // The pane's style sheet pins its palette: it follows the application's.
    theme::ThemeBinding::bindApplication(this, [this] {
        restyle();
        refresh();
    });
}

QWidget* PlaygroundResponsePane::buildHeader() {
    auto* header = new QWidget(this);
    // A plain box layout rather than a horizontal one, because arrangeHeader() turns its direction
    // when the row gets too narrow.
    m_headerRow = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_headerRow->setContentsMargins(14, 8, 14, 8);
    m_headerRow->setSpacing(8);
    auto* run = new QHBoxLayout;
    run->setSpacing(8);
    m_modelName = plainLabel(QString(), systemFont(11, QFont::DemiBold), header);
    m_modelName->setObjectName(QStringLiteral("modelShortName"));
    run->addWidget(m_modelName);
    m_busy = new QProgressBar(header);
    // An empty range makes the bar show endless activity, since a run has no known length.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(40, 6);
    run->addWidget(m_busy);
    // A long summary shortens itself rather than widen the pane.
    m_summary = new theme::ElidedLabel(QString(), header);
    m_summary->setFont(systemFont(11, QFont::Normal, true));
    m_summary->setObjectName(QStringLiteral("runSummary"));
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    run->addWidget(m_summary, 1);
    m_headerRow->addLayout(run, 1);

    m_headerButtons = new QWidget(header);
    // A flow layout lets the buttons wrap among themselves when even a row of their own is too
    // narrow.
    auto* buttons = new theme::FlowLayout(m_headerButtons, 8);
    m_history = headerButton(QStringLiteral("historyButton"), m_headerButtons);
    m_history->setToolTip(QStringLiteral("Past Playground runs (last %1)").arg(20));
    connect(m_history, &QToolButton::clicked, this, &PlaygroundResponsePane::toggleHistory);
    buttons->addWidget(m_history);
    m_saveAsPrompt = headerButton(QStringLiteral("saveAsPrompt"), m_headerButtons);
    m_saveAsPrompt->setToolTip(QStringLiteral("Save this run as a new prompt in the library"));
    connect(m_saveAsPrompt, &QToolButton::clicked, this,
            [this] { openSaveSheet(m_model.makeHistoryEntry()); });
    buttons->addWidget(m_saveAsPrompt);
    m_copy = headerButton(QStringLiteral("copyText"), m_headerButtons);
    connect(m_copy, &QToolButton::clicked, this, &PlaygroundResponsePane::copyResponseText);
    buttons->addWidget(m_copy);
    m_saveAsSample = headerButton(QStringLiteral("saveAsSample"), m_headerButtons);
    connect(m_saveAsSample, &QToolButton::clicked, this, [this] { m_controller.saveAsSample(); });
    buttons->addWidget(m_saveAsSample);
    m_headerRow->addWidget(m_headerButtons);
    return header;
}

// Adds up what one row would need and stacks the header when the pane is narrower. With a name of
// 120, the busy bar of 40, a summary of 100 and buttons of 300, the sum is 120 + 48 + 108 + 308 =
// 584, and 612 with both margins: a pane 612 wide keeps one row, one of 611 gets two.
void PlaygroundResponsePane::arrangeHeader() {
    const int spacing = m_headerRow->spacing();
    int natural = m_modelName->sizeHint().width();
    // Asked relative to the pane, so the answer is right even while the pane itself is not on
    // screen. Hidden parts take no room and no spacing.
    if (m_busy->isVisibleTo(this))
        natural += spacing + m_busy->width();
    if (m_summary->isVisibleTo(this))
        natural += spacing + m_summary->sizeHint().width();
    natural += spacing + m_headerButtons->sizeHint().width();
    const QMargins margins = m_headerRow->contentsMargins();
    const bool oneRow = natural + margins.left() + margins.right() <= width();
    m_headerRow->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// The width decides between one row and two, so the choice is made again at each resize; refresh()
// makes it again when the contents change.
void PlaygroundResponsePane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeHeader();
}

QWidget* PlaygroundResponsePane::buildArea() {
    m_area = new QStackedWidget(this);
    m_error = plainLabel(QString(), systemFont(12), m_area);
    m_error->setObjectName(QStringLiteral("runError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_error->setContentsMargins(14, 14, 14, 14);
    // Lets the user select the error text and copy it.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    m_area->insertWidget(errorPage, m_error);

    auto* empty = new QWidget(m_area);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(40, 40, 40, 40);
    emptyColumn->setSpacing(6);
    // This stretch and the one at the end keep icon and hint in the middle of the page.
    emptyColumn->addStretch(1);
    m_emptyIcon = new QLabel(empty);
    m_emptyIcon->setObjectName(QStringLiteral("emptyIcon"));
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyIcon);
    m_emptyHint = plainLabel(QString(), systemFont(12), empty);
    m_emptyHint->setObjectName(QStringLiteral("emptyHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setForegroundRole(QPalette::PlaceholderText);
    emptyColumn->addWidget(m_emptyHint);
    emptyColumn->addStretch(1);
    m_area->insertWidget(emptyPage, empty);

    auto* scroll = new QScrollArea(m_area);
    // The content follows the width of the scroll area, so notice and text wrap to it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("responseContent"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(14);
    m_notice = plainLabel(QString(), systemFont(11), content);
    m_notice->setObjectName(QStringLiteral("runNotice"));
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(14, 10, 14, 0);
    m_notice->setForegroundRole(QPalette::PlaceholderText);
    m_notice->hide();
    contentColumn->addWidget(m_notice);
    m_images = new QWidget(content);
    m_imageList = new QVBoxLayout(m_images);
    m_imageList->setContentsMargins(14, 14, 14, 14);
    m_imageList->setSpacing(10);
    // Shown only with images: empty, its padding would stand as a band above the answer.
    m_images->hide();
    contentColumn->addWidget(m_images);
    m_text = new PlaygroundResponseTextView(m_controller.services().outputs, content);
    // The text takes the height left over by notice and images.
    contentColumn->addWidget(m_text, 1);
    scroll->setWidget(content);
    m_area->insertWidget(responsePage, scroll);
    return m_area;
}

PlaygroundHistoryPopover* PlaygroundResponsePane::historyPopover() const {
    return m_popover;
}

SaveAsPromptSheet* PlaygroundResponsePane::saveSheet() const {
    return m_sheet;
}

// A running timer is left alone. Restarting it for each piece would push the refresh back for as
// long as pieces keep coming faster than the interval, and the text would stand still until the
// stream paused.
void PlaygroundResponsePane::textGrew() {
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

// Brings every widget in line with the model, whichever signal asked for it. The header is always
// updated; the area then shows the first case that fits: error, empty hint, response.
void PlaygroundResponsePane::refresh() {
    // This pass already shows the text received so far, so a refresh still waiting in the timer
    // would only repeat it.
    m_refreshTimer->stop();
    const QString& slug = m_model.model();
    m_modelName->setText(PlaygroundHistoryFormat::shortModelName(slug));
    m_busy->setVisible(m_model.isRunning());
    const std::optional<QString> summary = m_model.runSummary();
    m_summary->setVisible(summary.has_value());
    m_summary->setText(summary.value_or(QString()));

    const bool hasText = !m_model.responseText().isEmpty();
    const bool hasOutput = hasText || !m_model.responseImages().isEmpty();
    const QColor secondary = QApplication::palette().color(QPalette::PlaceholderText);
    // The checks that say "done" take the green's text shade, which stands out in light too.
    const QColor green = Tokens::greenText().resolve(QApplication::palette());
    setLabel(m_history, QStringLiteral("History"), QStringLiteral("clock.arrow.circlepath"), secondary);
    setLabel(m_saveAsPrompt, QStringLiteral("Save as Prompt"), QStringLiteral("tray.and.arrow.down"),
             secondary);
    // Hidden rather than disabled when there is nothing to save, so the header has no dead
    // buttons.
    m_saveAsPrompt->setVisible(hasOutput);
    if (m_copied)
        setLabel(m_copy, QStringLiteral("Copied"), QStringLiteral("checkmark"), green);
    else
        setLabel(m_copy, QStringLiteral("Copy text"), QStringLiteral("doc.on.doc"), secondary);
    m_copy->setVisible(hasText);
    if (m_model.responseSaved())
        setLabel(m_saveAsSample, QStringLiteral("Saved"), QStringLiteral("checkmark.circle.fill"), green);
    else
        setLabel(m_saveAsSample, QStringLiteral("Save as Sample"), QStringLiteral("tray.and.arrow.down"),
                 secondary);
    // A sample needs a library prompt to belong to. A restored run has none, so it offers only
    // "Save as Prompt".
    m_saveAsSample->setVisible(hasOutput && m_model.loadedPromptID().has_value());
    // Stays disabled once saved, so the same response isn't added twice.
    m_saveAsSample->setEnabled(!m_model.responseSaved());
    // After all labels and visibilities are set, because both change the width the row needs.
    arrangeHeader();

    // The error wins over any output already received. That output stays in the model, so the
    // header still offers to copy or save it.
    if (m_model.error()) {
        m_error->setText(theme::LongLineBreaks::shownInLabel(*m_model.error()));
        m_error->setToolTip(theme::plainToolTip(m_model.errorDetail()));
        m_area->setCurrentIndex(errorPage);
        return;
    }
    // A run under way with no output yet falls through to the response page, so the hint to press
    // Run doesn't show while one is going.
    if (!hasOutput && !m_model.isRunning()) {
        // Without a key there is no Run button yet: the hint says what brings one.
        m_emptyHint->setText(!m_controller.hasKnownApiKey()
                                 ? QStringLiteral("Set up your API key to run the prompt.")
                                 : QStringLiteral("Press Run to send the prompt to the model."));
        m_area->setCurrentIndex(emptyPage);
        return;
    }
    m_area->setCurrentIndex(responsePage);
    m_notice->setVisible(m_model.notice().has_value());
    m_notice->setText(m_model.notice().value_or(QString()));
    refreshImages();
    m_text->setVisible(hasText);
    // The whole text is handed over each time, not just the new piece.
    m_text->show(m_model.loadedPromptOutputType(), m_model.responseText());
}

// Compares IDs in order and rebuilds the list only when they differ, so streamed text doesn't
// decode every image again at each refresh. It runs only for the response page: behind the error
// or the hint the old widgets stay until that page is shown again.
void PlaygroundResponsePane::refreshImages() {
    QList<QUuid> ids;
    for (const core::GeneratedImage& image : m_model.responseImages())
        ids << image.id;
    if (ids == m_shownImages)
        return;
    m_shownImages = ids;
    // Taking an item out of the layout hands it to us and leaves its widget alive, so both are
    // released here. The widget goes through the event loop, in case one of its own handlers is
    // still running.
    while (QLayoutItem* item = m_imageList->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const core::GeneratedImage& image : m_model.responseImages())
        m_imageList->addWidget(imageItem(image, m_images));
    m_images->setVisible(!ids.isEmpty());
}

// Builds the picture with its caption and buttons, or a single red line when the bytes can't be
// read as an image. The failure line names size and type, and the other images are not affected.
QWidget* PlaygroundResponsePane::imageItem(const core::GeneratedImage& image, QWidget* parent) {
    QImage decoded;
    if (!decoded.loadFromData(image.data)) {
        QLabel* failure = plainLabel(QStringLiteral("Image data could not be decoded (%1 bytes, %2).")
                                         .arg(image.data.size())
                                         .arg(image.mimeType),
                                     systemFont(11), parent);
        failure->setStyleSheet(QStringLiteral("color: #ff3b30;"));
        return failure;
    }
    auto* item = new QWidget(parent);
    item->setObjectName(QStringLiteral("imageItem"));
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* picture = new QLabel(item);
    picture->setObjectName(QStringLiteral("image"));
    const QPixmap pixmap = QPixmap::fromImage(decoded);
    // Only the display is scaled, and only down: 1280×720 is shown as 640×360, while 640 or less
    // stays as it is. The caption below keeps the real size.
    picture->setPixmap(pixmap.width() > 640 ? pixmap.scaledToWidth(640, Qt::SmoothTransformation) : pixmap);
    picture->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(css(withAlpha(Qt::black, 0.04)), css(Tokens::hairline().resolve(QApplication::palette()))));
    column->addWidget(picture, 0, Qt::AlignLeft);
    auto* captionRow = new QHBoxLayout();
    captionRow->setSpacing(8);
    QLabel* size = plainLabel(
        QStringLiteral("%1×%2 · %3").arg(decoded.width()).arg(decoded.height()).arg(image.mimeType),
        systemFont(10), item);
    size->setForegroundRole(QPalette::PlaceholderText);
    captionRow->addWidget(size);
    captionRow->addStretch(1);
    const QColor secondary = QApplication::palette().color(QPalette::PlaceholderText);
    QToolButton* copy = headerButton(QStringLiteral("copyImage"), item);
    setLabel(copy, QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), secondary);
    // The image is captured by value, so the button still works after the model's list has been
    // cleared or replaced.
    connect(copy, &QToolButton::clicked, this, [this, image] { copyImage(image); });
    QToolButton* save = headerButton(QStringLiteral("saveImage"), item);
    setLabel(save, QStringLiteral("Save…"), QStringLiteral("tray.and.arrow.down"), secondary);
    connect(save, &QToolButton::clicked, this, [this, image] { saveImage(image); });
    captionRow->addWidget(copy);
    captionRow->addWidget(save);
    column->addLayout(captionRow);
    return item;
}

// Copies the text as the model holds it, not as the view lays it out. The flag is set before the
// refresh, which picks the button's label from it.
void PlaygroundResponsePane::copyResponseText() {
    QApplication::clipboard()->setText(m_model.responseText());
    m_copied = true;
    refresh();
    // Tied to the pane: if it is gone before the time is up, the callback isn't run.
    QTimer::singleShot(copiedMs, this, [this] {
        m_copied = false;
        refresh();
    });
}

// Decodes the bytes again, so the clipboard gets the full size and not the scaled picture on
// screen. Bytes that don't decode leave the clipboard as it was.
void PlaygroundResponsePane::copyImage(const core::GeneratedImage& image) {
    QImage decoded;
    if (!decoded.loadFromData(image.data))
        return;
    QApplication::clipboard()->setImage(decoded);
}

// Only a suggestion for the file dialog, such as playground-output.png when the type's extension
// is png.
QString PlaygroundResponsePane::proposedImageName(const QString& mimeType) {
    return QStringLiteral("playground-output.") + SaveRunAsPrompt::fileExtension(mimeType);
}

// Writes the received bytes as they are, without decoding them, so nothing is lost to a new
// encoding and even an image the pane can't show could be saved.
void PlaygroundResponsePane::saveImage(const core::GeneratedImage& image) {
    auto* dialog = new QFileDialog(this, QStringLiteral("Save Image"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(proposedImageName(image.mimeType));
    // The dialog doesn't block, and the model may have moved on by the time a path is chosen: the
    // handler keeps its own copy of the bytes.
    const QByteArray data = image.data;
    connect(dialog, &QFileDialog::fileSelected, this, [this, data](const QString& path) {
        const ImageSaver::Failure failure = ImageSaver::writeFile(path, data);
        // An empty failure text means the file was written.
        if (failure.text.isEmpty())
            return;
        // The message names a file: plain text, never guessed rich text.
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Save Image"), failure.text,
                                    QMessageBox::Ok, window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTextFormat(Qt::PlainText);
        box->setDetailedText(failure.detail);
        box->open();
    });
    dialog->open();
}

void PlaygroundResponsePane::toggleHistory() {
    // A click while the popover is open closes it and opens no new one.
    if (m_popover && m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    // Closing only schedules the deletion, so a closed popover may still be around. It is removed
    // now, before the pointer is given to a new one.
    delete m_popover;
    m_popover = new PlaygroundHistoryPopover(m_controller.services().history, this);
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_popover, &PlaygroundHistoryPopover::selected, this,
            [this](const PlaygroundHistoryEntry& entry) {
                // Restoring notifies the model's listeners, so the pane behind has already been
                // refreshed when the popover closes.
                m_model.restore(entry);
                if (m_popover)
                    m_popover->close();
            });
    connect(m_popover, &PlaygroundHistoryPopover::saveAsPromptRequested, this,
            [this](const PlaygroundHistoryEntry& entry) {
                if (m_popover)
                    m_popover->close();
                openSaveSheet(entry);
            });
    // Lines up the popover's right edge with the button's, 4 pixels below it: for a button 80 wide
    // and a popover 320 wide, the left edge lies 80 - 320 = -240 from the button's. The last value
    // is the height 4 pixels above the button. Both are screen coordinates.
    PopupPlacement::place(
        m_popover,
        m_history->mapToGlobal(QPoint(m_history->width() - m_popover->width(), m_history->height() + 4)),
        m_history->mapToGlobal(QPoint(0, 0)).y() - 4);
    m_popover->show();
}

// Saves any entry, the present run or one from the history. Only one sheet is open at a time; a
// request made meanwhile is ignored.
void PlaygroundResponsePane::openSaveSheet(const PlaygroundHistoryEntry& entry) {
    if (m_sheet)
        return;
    const PlaygroundServices& services = m_controller.services();
    // The save belongs to the controller, so it finishes even when the sheet or the pane goes.
    auto* save = new SaveRunAsPrompt(entry, services.api, services.writes, services.network, services.filing,
                                     &m_controller);
    m_sheet = new SaveAsPromptSheet(*save, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The save goes once it has nothing left to do: saved, or its sheet closed and no save running.
    auto closed = std::make_shared<bool>(false);
    // Needs both conditions. With the sheet open, a save that has stopped is kept, since the sheet
    // still refers to it; with the sheet closed during a save, it is kept until the save reports
    // its end.
    const auto release = [save, closed] {
        if (*closed && !save->isSaving())
            save->deleteLater();
    };
    // Covers every way the sheet can go, including with the pane that owns it. The save is the
    // context, so nothing is called once it has been deleted.
    connect(m_sheet, &QObject::destroyed, save, [closed, release] {
        *closed = true;
        release();
    });
    connect(save, &SaveRunAsPrompt::changed, save, release);
    // May come on top of a release from changed(): asking twice for a later deletion does no harm.
    connect(save, &SaveRunAsPrompt::saved, save, [save] { save->deleteLater(); });
    m_sheet->open();
}

// Restyling may itself cause another palette change and bring control back here. The second pass
// finds the same sheet already set, so it ends there. The refresh is needed because the header
// icons are pixmaps in a fixed colour.
void PlaygroundResponsePane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        restyle();
        refresh();
    }
}

void PlaygroundResponsePane::restyle() {
    // Setting a style sheet changes the palette again: only a different sheet is set.
    // The pane's own palette is frozen by this sheet: it draws from the application's.
    const theme::Appearance appearance = theme::appearanceOf(QApplication::palette());
    // The hairline's colour is written with its alpha, which the plain name would drop; the
    // background is written without.
    const QString sheet =
        QStringLiteral("#PlaygroundResponsePane, #PlaygroundResponsePane QScrollArea, #responseContent"
                       " { background: %1; }"
                       "#hairline { background: %2; border: none; }")
            .arg(Tokens::surfaceRaised().resolve(appearance).name(),
                 Tokens::hairline().resolve(appearance).name(QColor::HexArgb));
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    // A tinted pixmap keeps the colour it was drawn in: it is drawn again for the new appearance.
    if (m_emptyIcon)
        m_emptyIcon->setPixmap(
            PlaygroundIcons::tinted(QStringLiteral("bolt.badge.clock"), 28,
                                    QApplication::palette().color(QPalette::PlaceholderText)));
}

} // namespace cadrel::app
