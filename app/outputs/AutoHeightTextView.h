#pragma once

#include <QHash>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <memory>

namespace cadrel::app {

class DrawnText;

// Read-only rich or plain text that is exactly as tall as its text at the width it is given (it
// never scrolls itself) and loads no resource of any kind: images and style sheets named in its
// text stay unloaded, whatever scheme they use. Links open only when they are web or mail
// addresses (OutputActions::openInBrowser). A long line is shown in pieces (theme::SoftBreaks):
// give it its text with showPlainText(), showHtml() or showContent() (not setPlainText() or setHtml(),
// which lay a long line out whole first) and read it back with text(); what is copied
// or dragged is the text as given. A big text is measured at a new width from its start and its
// length, and exactly once Qt's own layout, which goes on a step at a time, has reached its end:
// laying a megabyte out whole takes about a second, and a window being resized asks for new widths
// all the time.
class AutoHeightTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit AutoHeightTextView(QWidget* parent = nullptr);
    ~AutoHeightTextView() override;

    // What a content is: rich text, or a plain text as it was given, whose line separators
    // (U+2028) are characters of the text that a copy keeps.
    enum class Content { rich, plainText };

    void setSelectable(bool selectable);
    void showPlainText(const QString& text);
    void showHtml(const QString& html);
    // Shows what `fill` puts in the view's document (the whole content, replaced; nothing is laid
    // out meanwhile), its long lines cut.
    void showContent(const std::function<void(QTextDocument&)>& fill, Content content = Content::rich);
    // The same for a content too big to build between two frames: `fill` runs on a worker thread
    // with a new document of its own (it must touch nothing the caller's thread uses), which is cut
    // there too and then taken in as it is, without a copy. Until then the view keeps showing (and
    // measuring) what it showed when `keepShown` (an earlier state of the same content, as a stream
    // grows); otherwise it shows nothing and is about as tall as `characters` of text would be. A
    // later show* call drops it.
    void showContentLater(std::function<void(QTextDocument&)> fill, qsizetype characters,
                          bool keepShown = false);
    // Shows what `draw` makes for the document's default font and text option, painted and measured
    // from its own layouts, as long as nothing needs the document itself: a press, a pointer over
    // it, a key, focus, a screen reader, or a call of document(), text(), toPlainText() or toHtml()
    // builds it then with `fill` (as showContent() does) and it takes over, laid out alike. Where
    // `draw` makes nothing, or a screen reader is active, `fill` builds the document at once.
    using DrawnFactory = std::function<std::shared_ptr<DrawnText>(const QFont&, const QTextOption&)>;
    void showDrawn(const DrawnFactory& draw, std::function<void(QTextDocument&)> fill);
    // What is shown is painted from its own layouts: its document is not built.
    bool isDrawn() const { return m_drawn != nullptr; }
    // Empties the view for a content that comes next at `width`, when it has another width: laid
    // out once, at that width, rather than first at the one it had.
    void prepareWidth(int width);
    // The document shown, built first when the view draws it from its own layouts. (These hide
    // the text box's own, which would read a document not built yet.)
    QTextDocument* document() const;
    QString toPlainText() const;
    QString toHtml() const;
    // Paints over the document, on its painter, what it shows beside its text (none by default).
    using MarksPainter = std::function<void(QPainter&, const QTextDocument&)>;
    void setMarksPainter(MarksPainter paint) { m_paintMarks = std::move(paint); }
    // A content given to showContentLater() is still being built.
    bool isBuilding() const { return m_building != nullptr; }
    // The plain text shown, as given.
    QString text() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    struct BuiltDocument;
    class ScreenReaderWatch;
    // The text box's document, as it stands (built or not).
    QTextDocument* textDocument() const { return QTextBrowser::document(); }
    // Builds the document of what is drawn, if so, and shows it instead.
    void buildDrawn() const;
    void forgetDrawn();
    void watchDocument();
    void dropBuilding();
    void takeBuilt(BuiltDocument& built);
    int buildingHeight(int width) const;
    void documentResized();
    void tellSize();
    void followPalette();
    bool measuredByEstimate() const;
    void setTextWidth(int width) const;
    // Whether the document is laid out to its end at its current width.
    bool laidOutWhole() const;
    int estimatedHeight() const;
    void settleEstimate();

    int m_lastHeight = -1;
    // Heights already measured for the current text, by width: a layout pass asks every view for
    // its height again, and laying the text out again each time made long outputs quadratic.
    mutable QHash<int, int> m_heights;
    // Set while a height is measured: the new text width makes the document report its new size,
    // and answering that by measuring at the view's own width would change the width under the
    // measurement and give the height of another width.
    mutable bool m_measuring = false;
    // Heights of a big text guessed at widths where it is not laid out whole yet; the timer looks
    // for the end of the layout to replace them with the height measured.
    mutable QHash<int, int> m_estimates;
    mutable QTimer m_settle;
    bool m_settingPalette = false;
    // The text box has not heard of the size of the text shown (showContent()).
    bool m_sizeUntold = false;
    // The watcher of a content being built on a worker thread, and about how long it is while the
    // view shows nothing (0 while it shows what it showed before).
    QObject* m_building = nullptr;
    qsizetype m_buildingCharacters = 0;
    MarksPainter m_paintMarks;
    // What is shown while its document is not built, and what builds that.
    std::shared_ptr<DrawnText> m_drawn;
    std::function<void(QTextDocument&)> m_fillDrawn;
    Content m_content = Content::rich;
    QMetaObject::Connection m_sizeWatch;
    QMetaObject::Connection m_contentsWatch;
    QMetaObject::Connection m_layoutWatch;
};

} // namespace cadrel::app
