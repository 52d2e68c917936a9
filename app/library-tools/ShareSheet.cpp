/*
 * Shows a dialog that creates, displays, copies and revokes the public link of one prompt. The
 * build methods create the widgets for both the shared and the unshared state once, and refresh()
 * then decides what is visible, enabled and marked as default from the store's prompt and the
 * sheet's own flags. User actions and store changes all lead back to refresh(). Sharing and
 * revoking run as coroutines that set m_working first and end in finish(), provided the sheet
 * still exists.
 */
#include "app/library-tools/ShareSheet.h"

#include "app/common/ScrollIntoView.h"
#include "core/store/LibraryStore.h"
#include "core/transfer/PromptSharing.h"
#include "theme/DialogReturnKey.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/ThemeBinding.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace cadrel::app {

namespace tokens = theme::MacDesignTokens;

namespace {

// Plain text is forced because QLabel otherwise guesses the format, and a message containing
// markup would be rendered instead of shown as written.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Style sheet notation with the alpha as a fraction from 0 to 1: an opaque QColor(10, 20, 30)
// gives rgba(10,20,30,1).
QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    return line;
}

// The sheet's work outlives it; it reports only while the sheet exists.
QCoro::Task<> runAndReport(QPointer<ShareSheet> sheet, QCoro::Task<std::optional<core::ShareError>> work,
                           std::function<void(ShareSheet&, const std::optional<core::ShareError>&)> done) {
    // The work and the callback live in this coroutine's frame, and the callback gets the sheet as
    // an argument instead of capturing it. The guarded pointer has to be tested after the wait,
    // since the sheet can be closed during it.
    const std::optional<core::ShareError> error = co_await std::move(work);
    if (sheet)
        done(*sheet, error);
}

} // namespace

ShareSheet::ShareSheet(Services services, qint64 promptId, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)), m_promptId(promptId) {
    theme::DialogReturnKey::guard(this);
    // The object names given here and in the build methods are the selectors of the style sheet in
    // applyColors(); renaming one without the other drops its styling.
    setObjectName(QStringLiteral("ShareSheet"));
    setWindowTitle(QStringLiteral("Share Prompt"));
    setFixedWidth(480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(divider(this));
    layout->addWidget(buildBody());
    layout->addWidget(divider(this));
    layout->addWidget(buildFooter());
    // The store is what says whether the prompt is shared, so a link made or revoked elsewhere
    // switches the sheet too. This is connected after the build methods because refresh() touches
    // widgets from the body and the footer.
    connect(&m_services.store, &core::LibraryStore::changed, this, &ShareSheet::refresh);
    // The sheet's own style sheet pins its palette: it follows the application's.
    theme::ThemeBinding::bindApplication(this, [this] { applyColors(); });
    refresh();
}

// The sheet deletes itself when closed, so a caller that keeps the returned pointer needs to guard
// it. Without a parent there is no window to block, and the sheet blocks the whole application
// instead.
ShareSheet* ShareSheet::open(QWidget* parent, qint64 promptId, Services services) {
    auto* sheet = new ShareSheet(std::move(services), promptId, parent ? parent->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->show();
    return sheet;
}

QWidget* ShareSheet::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(6);
    auto* symbol = new QLabel(header);
    symbol->setObjectName(QStringLiteral("headerSymbol"));
    symbol->setPixmap(theme::SymbolImage::tinted(theme::SymbolImage::icon(QStringLiteral("link.circle.fill")),
                                                 13, tokens::blue(), devicePixelRatioF()));
    QLabel* title = plainLabel(QStringLiteral("Share Prompt"), header);
    QFont font = title->font();
    font.setPointSizeF(14);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("close"));
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    close->setFixedSize(24, 24);
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(symbol);
    row->addWidget(title);
    row->addStretch();
    row->addWidget(close);
    return header;
}

QWidget* ShareSheet::buildBody() {
    auto* scroll = new QScrollArea(this);
    m_body = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(360);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    // This pane and m_shared sit in the same column and refresh() shows exactly one of them; the
    // banner below serves both.
    m_notShared = new QWidget(content);
    auto* notShared = new QVBoxLayout(m_notShared);
    notShared->setContentsMargins(0, 0, 0, 0);
    notShared->setSpacing(12);
    QLabel* intro =
        plainLabel(QStringLiteral("Generate a public link anyone can use to view this prompt."), m_notShared);
    intro->setObjectName(QStringLiteral("secondary"));
    intro->setWordWrap(true);
    m_protect = new QCheckBox(QStringLiteral("Password-protect this link"), m_notShared);
    m_protect->setObjectName(QStringLiteral("protect"));
    m_password = new QLineEdit(m_notShared);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    // Committing the password is nobody's cue: Return there does not generate the link.
    theme::DialogReturnKey::makeInert(m_password);
    // Set before toggled is connected: the signal would run refresh(), which uses the footer's
    // buttons, and those are created only after the body.
    m_protect->setChecked(!m_services.startPublic);
    m_password->setVisible(false);
    connect(m_protect, &QCheckBox::toggled, this, &ShareSheet::refresh);
    connect(m_password, &QLineEdit::textChanged, this, &ShareSheet::refresh);
    notShared->addWidget(intro);
    notShared->addWidget(m_protect);
    notShared->addWidget(m_password);

    m_shared = new QWidget(content);
    auto* shared = new QVBoxLayout(m_shared);
    shared->setContentsMargins(0, 0, 0, 0);
    shared->setSpacing(12);
    QLabel* anyone = plainLabel(QStringLiteral("Anyone with this link can view this prompt:"), m_shared);
    anyone->setObjectName(QStringLiteral("secondary"));
    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(6);
    m_link = new QLineEdit(m_shared);
    m_link->setObjectName(QStringLiteral("link"));
    m_link->setReadOnly(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12);
    m_link->setFont(mono);
    // The field shows the whole link while focused and a shortened one otherwise, so its focus and
    // size changes have to be watched.
    m_link->installEventFilter(this);
    m_copy = new QPushButton(QStringLiteral("Copy"), m_shared);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setFixedHeight(28);
    connect(m_copy, &QPushButton::clicked, this, &ShareSheet::copyLink);
    linkRow->addWidget(m_link, 1);
    linkRow->addWidget(m_copy);
    m_badge = plainLabel(QStringLiteral("\U0001F512 Password-protected"), m_shared);
    m_badge->setObjectName(QStringLiteral("badge"));
    shared->addWidget(anyone);
    shared->addLayout(linkRow);
    shared->addWidget(m_badge, 0, Qt::AlignLeft);

    m_banner = new QFrame(content);
    m_banner->setObjectName(QStringLiteral("banner"));
    auto* banner = new QVBoxLayout(m_banner);
    banner->setContentsMargins(10, 10, 10, 10);
    banner->setSpacing(8);
    m_bannerText = plainLabel(QString(), m_banner);
    m_bannerText->setObjectName(QStringLiteral("bannerText"));
    m_bannerText->setWordWrap(true);
    m_refresh = new QPushButton(QStringLiteral("\u21BB Refresh library"), m_banner);
    m_refresh->setObjectName(QStringLiteral("refreshLibrary"));
    connect(m_refresh, &QPushButton::clicked, this, &ShareSheet::refreshLibrary);
    banner->addWidget(m_bannerText);
    banner->addWidget(m_refresh, 0, Qt::AlignLeft);

    column->addWidget(m_notShared);
    column->addWidget(m_shared);
    column->addWidget(m_banner);
    column->addStretch();
    scroll->setWidget(content);
    return scroll;
}

QWidget* ShareSheet::buildFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    row->addStretch();
    // Each call appends to the row, so the order of the calls below is the order from left to
    // right. Revoke and Done belong to the shared state, Cancel and Generate to the unshared one.
    const auto button = [footer, row](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, footer);
        b->setObjectName(name);
        b->setFixedHeight(30);
        row->addWidget(b);
        return b;
    };
    m_revoke = button(QStringLiteral("Revoke link"), QStringLiteral("revoke"));
    m_done = button(QStringLiteral("Done"), QStringLiteral("done"));
    m_cancel = button(QStringLiteral("Cancel"), QStringLiteral("cancel"));
    m_generate = button(QStringLiteral("Generate Link"), QStringLiteral("generate"));
    connect(m_revoke, &QPushButton::clicked, this, &ShareSheet::revoke);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_generate, &QPushButton::clicked, this, &ShareSheet::generate);
    return footer;
}

// The one rule for both the button's enabled state and generate() itself: no request is running,
// and a protected link has a non-empty password.
bool ShareSheet::canGenerate() const {
    if (m_working)
        return false;
    return !m_protect->isChecked() || !m_password->text().isEmpty();
}

// Read afresh from the store on each call, so it can't lag behind a revoked or replaced token. It
// is empty when the prompt is gone, has no token, or no URL can be formed; callers treat all three
// as nothing to copy.
QString ShareSheet::linkText() const {
    const core::CachedPromptPtr prompt = m_services.store.prompt(m_promptId);
    if (!prompt || !prompt->shareToken())
        return {};
    const std::optional<QUrl> url = core::PromptSharing::link(m_services.dashboard, *prompt->shareToken());
    return url ? url->toString(QUrl::FullyEncoded) : QString();
}

void ShareSheet::showLink() {
    const QString link = linkText();
    // With the focus the field holds the complete link, so that selecting and copying by hand
    // gives all of it. Setting the text clears the selection, hence no change when it is already
    // right: a store change must not disturb a selection in progress.
    if (m_link->hasFocus()) {
        if (m_link->text() != link)
            m_link->setText(link);
        return;
    }
    const QMargins margins = m_link->textMargins() + m_link->contentsMargins();
    // Space left for the text, with 8 pixels to spare: a width of 300 with margins of 4 on each
    // side leaves 284. A field not yet laid out could give a negative number, which is raised to 0
    // below.
    const int room = m_link->width() - margins.left() - margins.right() - 8;
    m_link->setText(m_link->fontMetrics().elidedText(link, Qt::ElideMiddle, std::max(room, 0)));
    m_link->setCursorPosition(0);
}

bool ShareSheet::eventFilter(QObject* watched, QEvent* event) {
    // Qt moves the focus before sending these events, so the hasFocus() test in showLink() already
    // sees the new state. The event is only observed and still goes on to the field.
    if (watched == m_link && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
                              event->type() == QEvent::Resize))
        showLink();
    return QDialog::eventFilter(watched, event);
}

// Derives the whole view from the current state and can be called at any time after construction.
// Code that changes m_working, m_error or m_copied calls it afterwards, or the sheet would keep
// showing the old state.
void ShareSheet::refresh() {
    const core::CachedPromptPtr prompt = m_services.store.prompt(m_promptId);
    const bool shared = prompt && prompt->shareToken().has_value();
    m_notShared->setVisible(!shared);
    m_shared->setVisible(shared);
    m_password->setVisible(m_protect->isChecked());
    showLink();
    // A prompt missing from the store counts as not shared, so the pointer is read only when
    // shared is true.
    m_badge->setVisible(shared && prompt->sharePasswordProtected());
    m_copy->setText(m_copied ? QStringLiteral("\u2713 Copied") : QStringLiteral("Copy"));
    // A shared prompt can still lack a usable link, so this tests the link and not the shared
    // flag.
    m_copy->setEnabled(!linkText().isEmpty());

    m_revoke->setVisible(shared);
    m_revoke->setEnabled(!m_working);
    m_done->setVisible(shared);
    m_cancel->setVisible(!shared);
    m_generate->setVisible(!shared);
    m_generate->setEnabled(canGenerate());
    m_generate->setText(m_working ? QStringLiteral("Generating\u2026") : QStringLiteral("Generate Link"));
    // The default mark moves along with the visible buttons, so it does not stay on a hidden one.
    m_done->setDefault(shared);
    m_generate->setDefault(!shared);

    // Worked out before the banner is updated, as it compares the new error with what is on show.
    // Typing a password after a failure refreshes on each keystroke with the same message, which
    // must not scroll again; a repeated failure does count as news, because starting a request
    // clears the error and hides the banner.
    const bool news = m_error && (m_banner->isHidden() || m_bannerText->text() != m_error->displayMessage());
    m_banner->setVisible(m_error.has_value());
    m_bannerText->setText(m_error ? m_error->displayMessage() : QString());
    m_bannerText->setToolTip(m_error ? m_error->detail : QString());
    if (news)
        scrollIntoView(m_banner);
    m_refresh->setVisible(m_error && m_error->kind == core::ShareError::Kind::notFoundOnServer);
    // The sheet's height follows its content up to the body's limit.
    if (QWidget* content = m_body->widget()) {
        // Content 200 high gives the body a minimum of 200; content 500 high is held to the
        // maximum of 360 and scrolls. The content has to be measured before the dialog adjusts to
        // it.
        content->adjustSize();
        m_body->setMinimumHeight(std::min(m_body->maximumHeight(), content->sizeHint().height()));
        adjustSize();
    }
}

void ShareSheet::generate() {
    // Repeats the button's condition, so a call that comes some other way can't start a second
    // request or send an empty password.
    if (!canGenerate())
        return;
    // Set before the request starts, because the task may finish before runAndReport returns, and
    // finish() has to be the last to write these fields. The refresh below also disables the
    // buttons first.
    m_working = true;
    m_error.reset();
    // Left unset for a link without protection. When it is set, canGenerate() has made sure that
    // it is not empty.
    std::optional<QString> password;
    if (m_protect->isChecked())
        password = m_password->text();
    refresh();
    // After a failure the typed password stays in its field for another try.
    runAndReport(this, m_services.sharing.share(m_promptId, std::move(password)),
                 [](ShareSheet& sheet, const std::optional<core::ShareError>& error) {
                     // The password went with the request; it is not kept once the link exists.
                     if (!error)
                         sheet.m_password->clear();
                     // finish() comes before the copying, so the working state has ended by the
                     // time copyLink() shows its feedback. copyLink() takes the link from the
                     // store and does nothing if none is there.
                     sheet.finish(error);
                     if (!error && sheet.m_services.copyWhenGenerated)
                         sheet.copyLink();
                 });
}

// Shares m_working with generate(), so the two can't overlap. Success does not switch the panes
// here: refresh() does so once the store's prompt has no token.
void ShareSheet::revoke() {
    if (m_working)
        return;
    m_working = true;
    m_error.reset();
    refresh();
    runAndReport(
        this, m_services.sharing.revoke(m_promptId),
        [](ShareSheet& sheet, const std::optional<core::ShareError>& error) { sheet.finish(error); });
}

void ShareSheet::finish(const std::optional<core::ShareError>& error) {
    // An empty error clears the banner. Both fields are set before the single refresh, which reads
    // them together.
    m_error = error;
    m_working = false;
    refresh();
}

void ShareSheet::copyLink() {
    const QString link = linkText();
    if (link.isEmpty())
        return;
    // Takes the link from linkText() and not from the field, whose text may be shortened in the
    // middle.
    QApplication::clipboard()->setText(link);
    m_copied = true;
    refresh();
    // With the sheet as its context the timer's callback is dropped if the sheet is destroyed
    // first.
    QTimer::singleShot(copiedFeedbackMs, this, [this] {
        m_copied = false;
        refresh();
    });
}

void ShareSheet::refreshLibrary() {
    // The sheet closes right after asking for the refresh and does not follow its outcome.
    m_services.sharing.refreshLibrary();
    accept();
}

void ShareSheet::applyColors() {
    const QPalette& colors = QApplication::palette();
    const QColor hairline = tokens::hairline().resolve(colors);
    const QColor surface = tokens::surface().resolve(colors);
    QColor secondary = colors.color(QPalette::WindowText);
    secondary.setAlphaF(0.6);
    QColor pinkTint = tokens::pinkTint();
    // Scales the alpha the tint already has, so a tint at 0.2 would end at 0.12; the line colour
    // below gets a fixed alpha of 0.4 instead.
    pinkTint.setAlphaF(pinkTint.alphaF() * 0.6);
    QColor pinkLine = tokens::pink();
    pinkLine.setAlphaF(0.4);
    // The first arg call fills the nine lowest markers, %1 to %9, and the second fills %10 to %13
    // in order, so the position of an argument decides its marker. A new colour needs the next
    // free number and a place at the end of the second call. The alpha of 102 out of 255 for the
    // disabled fill is 0.4, the same as for the disabled text.
    const QString sheet =
        QStringLiteral(
            "#ShareSheet{background:%1;}"
            "#divider{background:%2;border:none;}"
            "#secondary{color:%3;}"
            "#link{border:1px solid %2;border-radius:8px;padding:6px 8px;}"
            "#badge{color:%4;background:%5;border-radius:9px;padding:3px 8px;}"
            "#banner{background:%6;border:1px solid %7;border-radius:8px;}"
            "#refreshLibrary{color:%13;background:%9;border:none;border-radius:6px;padding:5px 10px;}"
            "#revoke{color:%10;background:%11;border:none;border-radius:8px;padding:0 12px;}"
            "#done,#generate{color:white;background:%8;border:none;border-radius:8px;padding:0 14px;"
            "font-weight:600;}"
            // The whole button fades, its text too: on a dark sheet a faded fill alone under white
            // text reads as a button that works.
            "#generate:disabled{background:%12;color:rgba(255,255,255,0.4);}")
            .arg(rgba(surface), rgba(hairline), rgba(secondary), rgba(tokens::orangeText().resolve(colors)),
                 rgba(tokens::orangeTint()), rgba(pinkTint), rgba(pinkLine), rgba(tokens::blueFill()),
                 rgba(tokens::blueTint()))
            .arg(rgba(tokens::pinkText().resolve(colors)), rgba(tokens::pinkTint()),
                 rgba(QColor(tokens::blueFill().red(), tokens::blueFill().green(), tokens::blueFill().blue(),
                             102)),
                 rgba(tokens::blueText().resolve(this)));
    // Restyling changes the palette again; the same colours end the round.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

} // namespace cadrel::app
