/*
 * Keeps a list of image drafts in m_images and rebuilds the visible rows from it. Paste, drop,
 * file choice and typed addresses lead either to uploadAll(), which uploads image by image, or to
 * addBulkURLs(). List changes made here go through edit(), which rebuilds the rows and emits
 * imagesChanged(); caption typing is the exception and writes straight into the draft.
 * refreshHeader() derives the zone's title, colours and buttons from the current state, so it has
 * to run after anything that state depends on.
 */
#include "app/output-editing/ImageListEditor.h"

#include "app/output-editing/ClipboardImageReader.h"
#include "app/output-editing/ImageDropZone.h"
#include "app/output-editing/ImageListRules.h"
#include "app/output-editing/ImageUploader.h"
#include "app/output-editing/OutputEditingSession.h"
#include "app/outputs/OutputActions.h"
#include "app/outputs/OutputCard.h"
#include "app/outputs/OutputTone.h"
#include "app/outputs/RemoteImageView.h"
#include "core/api/UploadAddress.h"
#include "core/output/OutputText.h"
#include "theme/LongLineEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/PlainToolTip.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

QToolButton* textButton(const QString& title, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFont(theme::TextStyles::systemFont(11));
    return button;
}

QToolButton* symbolButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    OutputTone::symbolIcon(button, symbol, 11, theme::SystemColors::secondaryLabel);
    return button;
}

// An address with a scheme, as the row's thumbnail needs it (the loader fetches only web ones).
std::optional<QUrl> schemedURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

QString joinedFailures(const QStringList& failures) {
    return failures.join(QStringLiteral("  \u00B7  "));
}

} // namespace

// The zone is created first because most of the other widgets take it as their parent. m_rows
// starts without a parent and is adopted when it is added to the column below.
ImageListEditor::ImageListEditor(OutputEditingSession& session, RemoteImageLoader& images, QWidget* parent)
    : QWidget(parent), m_session(session), m_loader(images), m_zone(new ImageDropZone(this)),
      m_icon(new QLabel(m_zone)), m_title(new QLabel(m_zone)), m_progress(new QProgressBar(m_zone)),
      m_dedupe(textButton(QStringLiteral("Dedupe"), QStringLiteral("Remove duplicate URLs"), m_zone)),
      m_clear(textButton(QStringLiteral("Clear"), QStringLiteral("Remove all images"), m_zone)),
      m_paste(textButton(QStringLiteral("Paste image"),
                         QStringLiteral("Upload the image on the clipboard (Ctrl+V also works when this zone "
                                        "is focused)"),
                         m_zone)),
      m_files(
          textButton(QStringLiteral("Files\u2026"), QStringLiteral("Choose image files to upload"), m_zone)),
      m_bulk(new theme::LongLineEdit(m_zone)), m_addURLs(new QPushButton(QStringLiteral("Add URLs"), m_zone)),
      m_error(new QLabel(this)), m_rows(new QVBoxLayout) {
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(theme::TextStyles::systemFont(12, QFont::Medium));
    m_title->setMinimumWidth(0);
    // With the size hint ignored, a long title is cut off instead of widening the column.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_bulk->setMinimumWidth(80);
    // A pasted list of addresses can pass a line field's 32,767 characters, and a plain line field
    // lays out the whole list on every key: this one keeps it whole and lays out only what is seen.
    m_progress->setRange(0, 0);
    // A range of 0 to 0 makes the bar a busy indicator, since the uploads report no percentage.
    m_progress->setMaximumSize(60, 8);
    m_progress->setTextVisible(false);
    OutputTone::symbolIcon(m_paste, QStringLiteral("doc.on.clipboard"), 11,
                           theme::SystemColors::secondaryLabel);
    OutputTone::symbolIcon(m_files, QStringLiteral("folder"), 11, theme::SystemColors::secondaryLabel);
    m_paste->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_files->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_bulk->setPlaceholderText(
        QStringLiteral("Or paste image URLs \u2014 one per line, comma, or space separated"));
    m_bulk->setFont(theme::TextStyles::systemFont(12));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(theme::TextStyles::systemFont(11));
    m_error->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    m_error->hide();

    // Two lines, so the zone fits the narrow detail column: the state, then the actions.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(m_icon);
    header->addWidget(m_title, 1);
    header->addWidget(m_progress);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    for (QWidget* button : {m_dedupe, m_clear})
        actions->addWidget(button);
    // The stretch keeps the list actions on the left and the two upload actions on the right, also
    // when Dedupe and Clear are hidden.
    actions->addStretch();
    for (QWidget* button : {m_paste, m_files})
        actions->addWidget(button);
    auto* bulkLine = new QHBoxLayout;
    bulkLine->setSpacing(6);
    bulkLine->addWidget(m_bulk, 1);
    bulkLine->addWidget(m_addURLs);
    auto* zoneColumn = new QVBoxLayout(m_zone);
    zoneColumn->setContentsMargins(10, 10, 10, 10);
    zoneColumn->setSpacing(8);
    zoneColumn->addLayout(header);
    zoneColumn->addLayout(actions);
    zoneColumn->addLayout(bulkLine);

    m_rows->setSpacing(6);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_zone);
    column->addWidget(m_error);
    column->addLayout(m_rows);
    column->addStretch();

    connect(m_zone, &ImageDropZone::pasteRequested, this, &ImageListEditor::pasteFromClipboard);
    connect(m_zone, &ImageDropZone::dropped, this, &ImageListEditor::handleDrop);
    // Focus and drags change the header's tint and title as well as the zone's own border.
    connect(m_zone, &ImageDropZone::activeChanged, this, &ImageListEditor::refreshHeader);
    connect(m_paste, &QToolButton::clicked, this, &ImageListEditor::pasteFromClipboard);
    connect(m_files, &QToolButton::clicked, this, &ImageListEditor::chooseFiles);
    connect(m_dedupe, &QToolButton::clicked, this, [this] { edit(ImageListRules::dedupe); });
    connect(m_clear, &QToolButton::clicked, this, [this] { edit([](auto& images) { images.clear(); }); });
    connect(m_bulk, &QLineEdit::returnPressed, this, &ImageListEditor::addBulkURLs);
    connect(m_addURLs, &QPushButton::clicked, this, &ImageListEditor::addBulkURLs);
    // Keeps Add URLs enabled only while the field holds something other than blanks.
    connect(m_bulk, &QLineEdit::textChanged, this, &ImageListEditor::refreshHeader);
    // With the list still empty this adds no rows, but it brings the header to its first state,
    // with Dedupe and Clear hidden.
    rebuildRows();
    // Header colours follow a run-time appearance switch.
    theme::ThemeBinding::bind(this, [this] { refreshHeader(); });
}

// Replaces the list without emitting imagesChanged(), so a caller that sets it is not told of its
// own change.
void ImageListEditor::setImages(const QList<core::ImageDraft>& images) {
    m_images = images;
    rebuildRows();
}

// Applies a change to the list in place and compares it with a copy taken before. A change without
// effect, such as deduping a list that has no duplicates, neither rebuilds the rows nor emits, so
// caption fields keep their focus and cursor.
void ImageListEditor::edit(const std::function<void(QList<core::ImageDraft>&)>& change) {
    const QList<core::ImageDraft> before = m_images;
    change(m_images);
    if (m_images == before)
        return;
    rebuildRows();
    emit imagesChanged();
}

// The rule receives the text by reference and may rewrite it. The field is set only when the text
// differs, which leaves the cursor alone otherwise.
void ImageListEditor::addBulkURLs() {
    QString text = m_bulk->text();
    edit([&](QList<core::ImageDraft>& images) { ImageListRules::addBulkURLs(images, text); });
    if (text != m_bulk->text())
        m_bulk->setText(text);
}

void ImageListEditor::pasteFromClipboard() {
    // Images win over text: only when the reader finds none is the clipboard's text tried as
    // addresses, and only when that is blank too does the message appear.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QList<PastedImage> images = data ? ClipboardImageReader::read(*data) : QList<PastedImage>();
    if (!images.isEmpty()) {
        uploadAll(std::move(images));
        return;
    }
    const QString text = data ? data->text() : QString();
    if (!core::OutputText::isBlank(text)) {
        // Pasted text takes the same path as typed addresses and replaces what was in the field;
        // whatever the rule leaves over stays there to be seen.
        m_bulk->setText(text);
        addBulkURLs();
        return;
    }
    setUploadError(QStringLiteral("No image or URL on the clipboard."));
}

void ImageListEditor::chooseFiles() {
    const QStringList paths = ImageUploader::pick(window(), true);
    // A cancelled chooser is not worth a message.
    if (!paths.isEmpty())
        addFiles(paths);
}

void ImageListEditor::addFiles(const QStringList& paths) {
    QList<PastedImage> images;
    // Unreadable files are skipped without a word as long as one can be read: of three files with
    // one unreadable, two are uploaded.
    for (const QString& path : paths) {
        if (std::optional<PastedImage> image = ImageUploader::readFile(path))
            images << std::move(*image);
    }
    uploadOrRefuse(std::move(images));
}

void ImageListEditor::handleDrop(const QMimeData* data) {
    // The drop's data is read in full here, before any upload waits, because it does not outlive
    // the event.
    uploadOrRefuse(data ? ClipboardImageReader::readDrop(*data) : QList<PastedImage>());
}

void ImageListEditor::uploadOrRefuse(QList<PastedImage> images) {
    if (images.isEmpty()) {
        setUploadError(QStringLiteral("Nothing droppable \u2014 drop image files or images."));
        return;
    }
    uploadAll(std::move(images));
}

// A coroutine that takes the images by value, so they live in its frame across the waits. It
// uploads them strictly in order, collects failures instead of stopping at the first, and shows
// them together at the end. Callers here do not wait for it; uploadRunFinished() marks the end of
// a run.
QCoro::Task<> ImageListEditor::uploadAll(QList<PastedImage> images) {
    // The editor can be destroyed while an upload waits, so this guarded pointer is checked before
    // any member is touched again.
    QPointer<ImageListEditor> self(this);
    OutputEditingSession& session = m_session;
    // A count and not a flag, because a drop or Ctrl+V can start a second run while the first
    // waits: 1 becomes 2, and the header shows uploading until both have ended. It is raised
    // before the error is cleared, as that call also refreshes the header.
    ++m_uploading;
    setUploadError(std::nullopt);
    // Read once, so all addresses of this run are resolved against the same base.
    const QUrl base = session.baseURL();
    QStringList failures;
    QStringList details;
    for (PastedImage& image : images) {
        // The reader can hand over an entry that already carries a failure; its message joins the
        // others and nothing is sent.
        if (image.failure) {
            failures << *image.failure;
            continue;
        }
        const std::optional<std::pair<QByteArray, QString>> normalized =
            ImageUploader::normalizedForUpload(image.data, image.filename);
        if (!normalized) {
            failures << image.filename + QStringLiteral(": unsupported format");
            continue;
        }
        // Lets go of the original bytes before the wait, since only the normalised ones are sent.
        image.data.clear();
        const ImageUploader::Outcome outcome = co_await session.upload(normalized->first, normalized->second);
        // Returning here skips the count and the signal below, which belong to an editor that no
        // longer exists.
        if (!self)
            co_return;
        if (outcome.url) {
            const QString url = core::UploadAddress::absolute(base, *outcome.url);
            // Each answer is added as it arrives, so a later failure does not cost the images
            // already uploaded. Going through edit() compares against the list as it is now,
            // including changes made during the wait.
            edit([&](QList<core::ImageDraft>& list) { ImageListRules::addURL(list, url); });
        } else {
            failures << image.filename + QStringLiteral(": ") + outcome.error;
            if (!outcome.errorDetail.isEmpty())
                details << image.filename + QStringLiteral(": ") + outcome.errorDetail;
        }
    }
    // The message joins the failures on one line, and the details go one per line into the
    // tooltip. A run without failures leaves the error as it stands.
    if (!failures.isEmpty())
        setUploadError(joinedFailures(failures), details.join(u'\n'));
    // The count drops before the refresh, so the header leaves its uploading state, and before the
    // signal, so listeners see isUploading() already updated.
    --m_uploading;
    refreshHeader();
    emit uploadRunFinished();
}

// No message hides the label and clears its text; the tooltip is replaced each time, so an older
// detail never stays behind a newer message.
void ImageListEditor::setUploadError(std::optional<QString> message, const QString& detail) {
    m_uploadError = std::move(message);
    m_error->setText(m_uploadError.value_or(QString()));
    m_error->setToolTip(theme::plainToolTip(detail));
    m_error->setVisible(m_uploadError.has_value());
    refreshHeader();
}

// Recomputes everything from the current state and changes none of it, so it can be called at any
// time, also more than once in a row.
void ImageListEditor::refreshHeader() {
    const bool active = m_zone->isActive();
    // The plus turns the lambda into a function pointer, which gives both branches a common type.
    const OutputTone::ColorOf tone = active
                                         ? +[](const QPalette&) { return theme::MacDesignTokens::indigo(); }
                                         : theme::SystemColors::secondaryLabel;
    // The pixmap is tinted when it is made, so a new colour or symbol needs a new pixmap, drawn
    // for the screen's pixel ratio.
    m_icon->setPixmap(theme::SymbolImage::tinted(
        theme::SymbolImage::icon(isUploading() ? QStringLiteral("arrow.up.circle")
                                               : QStringLiteral("photo.badge.plus")),
        13, tone(m_icon->palette()), m_icon->devicePixelRatioF()));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, tone(palette));
    m_title->setPalette(palette);
    // Uploading takes precedence over a drag, so dragging more files over the zone during a run
    // does not change the title.
    m_title->setText(isUploading()              ? QStringLiteral("Uploading images\u2026")
                     : m_zone->isDropTargeted() ? QStringLiteral("Drop images to upload")
                                                : QStringLiteral("Add images \u2014 paste, drop, or upload"));
    m_progress->setVisible(isUploading());
    // Only the two buttons are blocked during a run; the address field stays usable.
    m_paste->setEnabled(!isUploading());
    m_files->setEnabled(!isUploading());
    m_dedupe->setVisible(!ImageListRules::duplicateKeys(m_images).isEmpty());
    m_clear->setVisible(!m_images.isEmpty());
    m_addURLs->setEnabled(!core::OutputText::isBlank(m_bulk->text()));
}

// Throws all rows away and builds them anew, so the positions captured by the row buttons match
// the list again after each change.
void ImageListEditor::rebuildRows() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // deleteLater() is needed because the rebuild often runs inside a click on one of these
        // rows' own buttons, which must outlive its signal. The layout item is separate from the
        // widget and is owned here once taken.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (qsizetype i = 0; i < m_images.size(); ++i)
        m_rows->addWidget(makeRow(m_images[i], ImageListRules::indexOf(m_images, m_images[i])));
    refreshHeader();
}

// Builds the card for one draft. The index decides the badge and which move buttons are enabled,
// and the connections capture values, not the image reference, which may not outlast this call.
QWidget* ImageListEditor::makeRow(const core::ImageDraft& image, qsizetype index) {
    auto* row = new OutputCard(7, this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(8);

    auto* thumbnail = new RemoteImageView(m_loader, row);
    thumbnail->setFixedSize(44, 44);
    thumbnail->setScaling(RemoteImageView::Scaling::fill);
    thumbnail->setCornerRadius(6);
    thumbnail->setFailure({QStringLiteral("photo"), QString(), QColor(128, 128, 128), 16});
    // An address without a scheme, such as "example.com/a.png", shows the failure symbol at once
    // and starts no load.
    const std::optional<QUrl> url = schemedURL(image.url);
    if (url)
        thumbnail->setUrl(url);
    else
        thumbnail->showFailure();
    line->addWidget(thumbnail);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* address = OutputTone::label(QString(), theme::TextStyles::systemFont(11, QFont::Normal, true),
                                      theme::SystemColors::secondaryLabel, row);
    // Plain text is set before the address, so markup in it is shown literally and not rendered.
    address->setTextFormat(Qt::PlainText);
    // The middle is cut at 220 pixels, keeping the host and the file name in view; the tooltip
    // carries the full address.
    address->setText(address->fontMetrics().elidedText(image.url, Qt::ElideMiddle, 220));
    address->setMinimumWidth(0);
    address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    address->setToolTip(theme::plainToolTip(image.url));
    top->addWidget(address, 1);
    // The badge depends on the whole list and on this row's position, one more reason for
    // rebuilding all rows on a change.
    if (const std::optional<ImageListRules::Badge> badge =
            ImageListRules::badge(m_images, image.url, index)) {
        const bool red = badge->tone == ImageListRules::BadgeTone::red;
        const QColor colour = red ? QColor(255, 59, 48) : theme::MacDesignTokens::orange();
        // The words take the text shade of the colour, which reads on its tint.
        const QColor words = red ? theme::SystemColors::redText(theme::appearanceOf(row))
                                 : theme::MacDesignTokens::orangeText().resolve(row);
        auto* pill = new QLabel(badge->label, row);
        pill->setFont(theme::TextStyles::systemFont(9, QFont::Bold));
        // The background is the badge colour at alpha 31 of 255, about 12 percent: red gives
        // rgba(255,59,48,31).
        pill->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,31); border-radius: 7px; "
                                           "padding: 1px 5px;")
                                .arg(words.name())
                                .arg(colour.red())
                                .arg(colour.green())
                                .arg(colour.blue()));
        top->addWidget(pill);
    }
    texts->addLayout(top);
    auto* caption = new theme::LongLineEdit(row);
    caption->setText(image.caption);
    caption->setMinimumWidth(60);
    caption->setPlaceholderText(QStringLiteral("Caption (optional)"));
    caption->setFont(theme::TextStyles::systemFont(12));
    // The draft is found by id when the text changes, so the handler depends on neither a position
    // nor a reference into the list.
    const QUuid id = image.id;
    // textEdited fires for typing but not for setText(), so filling the field above reports no
    // change. The caption is written directly and not through edit(), whose rebuild would replace
    // the field under the user's cursor at every key.
    connect(caption, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        for (core::ImageDraft& each : m_images) {
            if (each.id == id)
                each.caption = text;
        }
        emit imagesChanged();
    });
    texts->addWidget(caption);
    line->addLayout(texts, 1);

    auto* open =
        symbolButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Open in browser"), row);
    const QString target = image.url;
    // The button is enabled only when the address passes the openable check.
    open->setEnabled(core::OutputUrl::openable(target).has_value());
    connect(open, &QToolButton::clicked, this,
            [this, target] { OutputActions::openInBrowser(target, this); });
    auto* up = symbolButton(QStringLiteral("chevron.up"), QStringLiteral("Move up"), row);
    // The first row cannot move up nor the last down: of three images, index 0 has only down
    // enabled and index 2 only up.
    up->setEnabled(index > 0);
    // Capturing the position is enough, because a move rebuilds the rows and with them these
    // connections.
    connect(up, &QToolButton::clicked, this,
            [this, index] { edit([index](auto& images) { ImageListRules::move(images, index, -1); }); });
    auto* down = symbolButton(QStringLiteral("chevron.down"), QStringLiteral("Move down"), row);
    down->setEnabled(index < m_images.size() - 1);
    connect(down, &QToolButton::clicked, this,
            [this, index] { edit([index](auto& images) { ImageListRules::move(images, index, 1); }); });
    auto* remove = new QToolButton(row);
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Remove image"));
    OutputTone::symbolIcon(
        remove, QStringLiteral("xmark"), 10, +[](const QPalette&) { return QColor(255, 59, 48, 204); });
    const core::ImageDraft copy = image;
    connect(remove, &QToolButton::clicked, this,
            [this, copy] { edit([&copy](auto& images) { ImageListRules::remove(images, copy); }); });
    for (QWidget* button : {static_cast<QWidget*>(open), static_cast<QWidget*>(up),
                            static_cast<QWidget*>(down), static_cast<QWidget*>(remove)})
        line->addWidget(button);
    return row;
}

} // namespace cadrel::app
