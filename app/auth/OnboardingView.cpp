/*
 * Lays out the onboarding sheet and keeps it in step with its model. The constructor builds the
 * header, three stacked pages and the footer once; after that, clicks go to OnboardingModel, its
 * `changed` signal runs render(), and render() copies the model's state back into the widgets. No
 * step, choice or error is stored here: the widgets are only a picture of the model. The builders
 * fill the members that render() uses, so they have to run before its first call. present() wraps
 * the view in a dialog that closes on closeRequested.
 */
#include "app/auth/OnboardingView.h"

#include "app/auth/OnboardingModel.h"
#include "theme/AppColors.h"
#include "theme/BrandLogo.h"
#include "theme/DialogReturnKey.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

using theme::TextStyles::systemFont;

// Keeps the alpha channel, as #AARRGGBB, which Qt style sheets accept. An alpha of 110 is written
// as 6e; without it the translucent fills below would come out opaque.
QString colourName(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// A symbol without an icon gives an empty label, so the caller's row keeps its shape. The label
// has no parent until a layout takes it.
QLabel* symbolLabel(const QString& symbol, const QColor& color, int size) {
    auto* label = new QLabel;
    const QIcon icon = theme::SymbolImage::icon(symbol);
    if (!icon.isNull())
        label->setPixmap(theme::SymbolImage::tinted(icon, size, color));
    return label;
}

// The box always carries a QVBoxLayout, and the page builders rely on that when they cast
// box->layout() to add nested layouts.
QWidget* leadingColumn(int spacing) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignTop);
    return box;
}

} // namespace

OnboardingView::OnboardingView(OnboardingServices services, QWidget* parent)
    : QWidget(parent), m_model(new OnboardingModel(std::move(services), this)) {
    setFixedSize(sheetWidth, sheetHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(24);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new theme::BrandLogo(44), 0, Qt::AlignHCenter);
    m_title = new QLabel;
    m_title->setFont(systemFont(17, QFont::Bold));
    header->addWidget(m_title, 0, Qt::AlignHCenter);
    m_subtitle = new QLabel;
    m_subtitle->setFont(systemFont(12));
    m_subtitle->setWordWrap(true);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setStyleSheet(
        QStringLiteral("color: %1;").arg(colourName(theme::SystemColors::secondaryLabel(palette()))));
    header->addWidget(m_subtitle);
    layout->addLayout(header);

    // The pages are added in the order of the model's steps, because render() uses the numeric
    // value of the step as the page index.
    m_steps = new QStackedWidget;
    m_steps->addWidget(buildWelcome());
    m_steps->addWidget(buildPersonalize());
    m_steps->addWidget(buildFinishing());
    layout->addWidget(m_steps);
    layout->addStretch();

    auto* footer = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("Back"));
    m_back->setObjectName("back");
    m_primary = new QPushButton;
    m_primary->setObjectName("primary");
    m_primary->setDefault(true);
    // The disabled fill is the same accent at alpha 110 of 255, about 43 percent.
    const QColor accent = theme::AppColors::accentFill().resolve(palette());
    m_primary->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 5px; padding: 5px 14px; } "
                       "QPushButton:disabled { background: %2; }")
            .arg(colourName(accent), colourName(QColor(accent.red(), accent.green(), accent.blue(), 110))));
    footer->addWidget(m_back);
    footer->addStretch();
    footer->addWidget(m_primary);
    layout->addLayout(footer);

    connect(m_back, &QPushButton::clicked, m_model, &OnboardingModel::goBack);
    connect(m_primary, &QPushButton::clicked, m_model, [this] { m_model->advance(); });
    connect(m_model, &OnboardingModel::dismissRequested, this, &OnboardingView::closeRequested);
    connect(m_model, &OnboardingModel::changed, this, &OnboardingView::render);
    // Only later changes arrive through the signal, so the first state is drawn here, once every
    // widget exists.
    render();
}

// open() returns at once, while the sheet is still showing. The dialog owns the view and is
// deleted on closing, so the returned pointer is valid only until then.
OnboardingView* OnboardingView::present(QWidget* parent, OnboardingServices services) {
    auto* sheet = new QDialog(parent);
    theme::DialogReturnKey::guard(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    auto* view = new OnboardingView(std::move(services), sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    sheet->setFixedSize(sheetWidth, sheetHeight);
    connect(view, &OnboardingView::closeRequested, sheet, &QDialog::accept);
    sheet->open();
    return view;
}

QWidget* OnboardingView::buildWelcome() {
    QWidget* box = leadingColumn(12);
    const QColor accent = theme::AppColors::accent().resolve(palette());
    for (const auto& bullet : OnboardingModel::featureBullets(m_model->quickPanelKey())) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        QLabel* icon = symbolLabel(bullet.icon, accent, 16);
        icon->setFixedWidth(22);
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        auto* text = new QLabel(bullet.text);
        text->setFont(systemFont(13));
        text->setWordWrap(true);
        // Kept in list order: render() pairs the label at position i with bullet i of a newly
        // fetched list, which therefore must not be shorter than this one.
        m_bullets.append(text);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        static_cast<QVBoxLayout*>(box->layout())->addLayout(row);
    }
    return box;
}

QWidget* OnboardingView::buildPersonalize() {
    QWidget* box = leadingColumn(12);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Cells of at least 140 in the sheet's fixed width.
    const int columns = qMax(1, (sheetWidth - 64 + 8) / (140 + 8));
    const QColor accent = theme::AppColors::accent().resolve(palette());
    int index = 0;
    for (const auto& useCase : OnboardingModel::useCases()) {
        auto* chip = new QPushButton(useCase.title);
        // The id travels as the object name, and render() reads it back to see whether the model
        // has this chip selected.
        chip->setObjectName(useCase.id);
        chip->setCheckable(true);
        chip->setMinimumWidth(140);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chip->setFont(systemFont(12));
        chip->setCursor(Qt::PointingHandCursor);
        const QIcon icon = theme::SymbolImage::icon(useCase.icon);
        if (!icon.isNull())
            chip->setIcon(QIcon(theme::SymbolImage::tinted(icon, 14, theme::SystemColors::label(palette()))));
        QColor selectedFill = accent;
        selectedFill.setAlphaF(0.18);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; border-radius: 6px; "
                           "background: %1; border: 1.5px solid transparent; } "
                           "QPushButton:checked { background: %2; border: 1.5px solid %3; }")
                .arg(colourName(theme::AppColors::subtleFill(palette())), colourName(selectedFill),
                     colourName(accent)));
        // `clicked` comes from the user only, whereas `toggled` would also fire for the
        // setChecked() calls in render() and feed them back into the model.
        connect(chip, &QPushButton::clicked, m_model,
                [this, id = useCase.id] { m_model->toggleUseCase(id); });
        // The width inside the two 32-pixel margins is 600 - 64 = 536. One extra gap is added
        // because n columns have n - 1 gaps, so 544 / 148 gives 3 columns, and the chip with index
        // 4 lands in row 1, column 1.
        grid->addWidget(chip, index / columns, index % columns);
        m_chips.append(chip);
        ++index;
    }
    static_cast<QVBoxLayout*>(box->layout())->addLayout(grid);

    auto* picker = new QWidget;
    picker->setAccessibleName(QStringLiteral("Experience level"));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_experience = new QButtonGroup(this);
    m_experience->setExclusive(true);
    for (const auto& choice : OnboardingModel::experienceChoices()) {
        auto* segment = new QPushButton(choice.title);
        segment->setObjectName(choice.id);
        segment->setCheckable(true);
        m_experience->addButton(segment);
        row->addWidget(segment);
        connect(segment, &QPushButton::clicked, m_model,
                [this, id = choice.id] { m_model->setExperience(id); });
    }
    box->layout()->addWidget(picker);
    return box;
}

QWidget* OnboardingView::buildFinishing() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* progress = new QProgressBar;
    // An empty range makes the bar a busy indicator, as there is no progress to measure.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(200);
    layout->addWidget(progress, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addSpacing(24);
    m_error = new QLabel;
    m_error->setObjectName("error");
    m_error->setFont(systemFont(12));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(colourName(theme::SystemColors::redText(theme::appearanceOf(palette())))));
    layout->addWidget(m_error);
    layout->addStretch();
    return box;
}

// Redraws everything from the model, whatever changed, so it can be called at any time after
// construction.
void OnboardingView::render() {
    const OnboardingModel::Step step = m_model->step();
    m_title->setText(OnboardingModel::title(step));
    m_subtitle->setText(OnboardingModel::subtitle(step));
    m_steps->setCurrentIndex(static_cast<int>(step));
    // Fetched again because the text depends on the Quick Panel key; the icons stay as
    // buildWelcome() made them.
    const auto bullets = OnboardingModel::featureBullets(m_model->quickPanelKey());
    for (int i = 0; i < m_bullets.size(); ++i)
        m_bullets[i]->setText(bullets[i].text);
    for (QPushButton* chip : m_chips)
        chip->setChecked(m_model->selectedUseCases().contains(chip->objectName()));
    // Qt refuses to uncheck the checked button of an exclusive group, but checking the matching
    // segment releases the old one, so the loop order does not matter. If no id matched, the old
    // segment would stay checked.
    for (QAbstractButton* segment : m_experience->buttons())
        segment->setChecked(segment->objectName() == m_model->experience());
    // Without an error the label is hidden and its text emptied, so an earlier message does not
    // linger.
    m_error->setVisible(m_model->error().has_value());
    m_error->setText(m_model->error().value_or(QString()));
    m_back->setVisible(m_model->showsBack());
    m_primary->setText(OnboardingModel::primaryButtonTitle(step));
    m_primary->setEnabled(m_model->isPrimaryEnabled());
}

} // namespace cadrel::app
