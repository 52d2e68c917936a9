#pragma once

#include "app/output-editing/PastedImage.h"
#include "core/output/ImageDraft.h"
#include "theme/LongLineEdit.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace cadrel::app {

class ImageDropZone;
class OutputEditingSession;
class RemoteImageLoader;

// Edits the images of an image sample output: paste (files, image data or URL text), drop, the
// file chooser and typed URLs add rows; local images are uploaded one after another and each
// answered address becomes a row. Rows show a thumbnail, the address with its badge, a caption,
// and open, move and remove buttons. The list belongs to the caller, who hears of every change.
class ImageListEditor : public QWidget {
    Q_OBJECT
public:
    ImageListEditor(OutputEditingSession& session, RemoteImageLoader& images, QWidget* parent = nullptr);

    void setImages(const QList<core::ImageDraft>& images);
    const QList<core::ImageDraft>& images() const { return m_images; }

    void pasteFromClipboard();
    // Opens the file chooser and adds what was chosen (addFiles).
    void chooseFiles();
    // Chosen files and drops are read alike; when none of them is an image file that can be read
    // (a FIFO, a device, an unreadable file), both say so in the same words.
    void addFiles(const QStringList& paths);
    void handleDrop(const QMimeData* data);
    QCoro::Task<> uploadAll(QList<PastedImage> images);

    bool isUploading() const { return m_uploading > 0; }
    std::optional<QString> uploadError() const { return m_uploadError; }
    theme::LongLineEdit* bulkField() const { return m_bulk; }
    ImageDropZone* dropZone() const { return m_zone; }

signals:
    void imagesChanged();
    void uploadRunFinished();

private:
    void edit(const std::function<void(QList<core::ImageDraft>&)>& change);
    void addBulkURLs();
    void uploadOrRefuse(QList<PastedImage> images);
    // detail: the network's own words behind the message, shown as its tooltip.
    void setUploadError(std::optional<QString> message, const QString& detail = QString());
    void refreshHeader();
    void rebuildRows();
    QWidget* makeRow(const core::ImageDraft& image, qsizetype index);

    OutputEditingSession& m_session;
    RemoteImageLoader& m_loader;
    QList<core::ImageDraft> m_images;
    int m_uploading = 0;
    std::optional<QString> m_uploadError;

    ImageDropZone* m_zone;
    QLabel* m_icon;
    QLabel* m_title;
    QProgressBar* m_progress;
    QToolButton* m_dedupe;
    QToolButton* m_clear;
    QToolButton* m_paste;
    QToolButton* m_files;
    theme::LongLineEdit* m_bulk;
    QPushButton* m_addURLs;
    QLabel* m_error;
    QVBoxLayout* m_rows;
};

} // namespace cadrel::app
