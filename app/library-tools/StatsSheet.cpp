/*
 * Counts the library into one LibraryStats snapshot and shows it as number cards and two bar
 * charts in a fixed-size, scrolling dialog. The constructor creates the chart views and connects
 * the change signals; rebuild() then takes a new snapshot, lays the content out on its first run,
 * fills in the numbers and ends in drawCharts(). drawCharts() works from the stored snapshot
 * alone, so the theme callback can redraw without recounting. The number labels and the content
 * widget are looked up by object name, so those names are part of the logic.
 */
#include "app/library-tools/StatsSheet.h"

#include "app/common/LibraryIndex.h"
#include "core/store/LibraryStore.h"
#include "theme/AppColors.h"
#include "theme/Appearance.h"
#include "theme/CadrelCoreOutputTypeMacBridge.h"
#include "theme/DialogReturnKey.h"
#include "theme/SymbolImage.h"
#include "theme/ThemeBinding.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace cadrel::app {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Shows the text literally; by default Qt would render anything that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont scaled(QFont font, qreal pointSize, QFont::Weight weight) {
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QChartView* chartView(QWidget* parent, const char* name) {
    auto* view = new QChartView(parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(200);
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

// A chart in the window's colours: no background of its own, text and grid from the palette.
QChart* newChart(const QPalette& palette) {
    // Created without a parent: the view that receives it through setChart() becomes its owner.
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::NoAnimation);
    Q_UNUSED(palette);
    return chart;
}

void styleAxis(QAbstractAxis* axis, const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText);
    // Grid and axis lines reuse the text colour at 12% opacity, so they follow the palette without
    // a colour of their own.
    QColor grid = text;
    grid.setAlphaF(0.12);
    axis->setLabelsColor(text);
    axis->setTruncateLabels(false);
    axis->setLinePenColor(grid);
    axis->setGridLineColor(grid);
}

QValueAxis* countAxis(qint64 maximum, const QPalette& palette) {
    // Whole-number ticks: at most five steps of a whole size.
    const qint64 top = std::max<qint64>(maximum, 1);
    // Both divisions round up. A maximum of 12 gives step 3 and 4 steps, so the axis ends at 12; 7
    // gives step 2 and 4 steps and ends at 8; 0 is raised to 1 and gives a single step from 0 to
    // 1. Since step is at least a fifth of top, steps never exceeds 5.
    const qint64 step = (top + 4) / 5;
    const qint64 steps = (top + step - 1) / step;
    auto* axis = new QValueAxis;
    axis->setRange(0, double(step * steps));
    axis->setLabelFormat(QStringLiteral("%d"));
    // Each step needs a tick at its end, plus the one at zero. Another count could put ticks on
    // fractions, which %d can't show.
    axis->setTickCount(int(steps) + 1);
    styleAxis(axis, palette);
    return axis;
}

} // namespace

StatsSheet::StatsSheet(LibraryIndex& index, core::LibraryStore& store, QWidget* parent)
    : QDialog(parent), m_index(index), m_store(store) {
    theme::DialogReturnKey::guard(this);
    setObjectName(QStringLiteral("StatsSheet"));
    setWindowTitle(QStringLiteral("Library Stats"));
    setFixedSize(720, 560);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    // Prompt changes arrive through the index and collection changes through the store, whose
    // other changes are ignored here. Both objects are held by reference and have to outlive the
    // sheet.
    connect(&m_index, &LibraryIndex::promptsChanged, this, &StatsSheet::rebuild);
    connect(&m_store, &core::LibraryStore::changed, this, [this](const core::StoreChanges& changes) {
        if (changes.touchesCollections())
            rebuild();
    });
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("content"));
    scroll->setWidget(content);
    // The two views and the no-tags label have to exist before the theme callback is bound and
    // rebuild() runs, as drawCharts() uses all three. They get their places in the layout later,
    // in rebuild().
    m_typeChart = chartView(content, "outputTypeChart");
    m_tagChart = chartView(content, "topTagsChart");
    m_noTags = plainLabel(QString::fromUtf8("No tags yet \u2014 start adding them on prompts."), content);
    m_noTags->setObjectName(QStringLiteral("noTags"));
    theme::ThemeBinding::bind(this, [this] { drawCharts(); });
    rebuild();
}

// Builds one card, with a tinted symbol and caption above a large number. The number starts empty,
// and its label carries the given name, by which rebuild() finds it. The card has no parent until
// its row is added to the content widget's layout.
QWidget* StatsSheet::counter(const QString& title, const QString& symbol, const QColor& color,
                             const char* name) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("kpiCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* icon = new QLabel(card);
    icon->setPixmap(
        theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), 14, color, devicePixelRatioF()));
    QLabel* caption = plainLabel(title, card);
    caption->setObjectName(QStringLiteral("secondary"));
    top->addWidget(icon);
    top->addWidget(caption);
    top->addStretch();
    QLabel* value = plainLabel(QString(), card);
    value->setObjectName(QString::fromLatin1(name));
    value->setFont(scaled(font(), 22, QFont::Bold));
    column->addLayout(top);
    column->addWidget(value);
    return card;
}

void StatsSheet::rebuild() {
    m_stats = LibraryStats::of(m_index.allPrompts(), m_store.allCollections(false));
    auto* content = findChild<QWidget*>(QStringLiteral("content"));
    // A missing layout marks the first run. Later runs keep the widgets and change only the
    // numbers and what drawCharts() redraws, so no second set of labels can confuse the lookup by
    // name.
    if (!content->layout()) {
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
        auto* header = new QHBoxLayout;
        QLabel* title = plainLabel(QStringLiteral("Library Stats"), content);
        title->setFont(scaled(font(), 17, QFont::Bold));
        auto* close = new QPushButton(QStringLiteral("Close"), content);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        header->addWidget(title);
        header->addStretch();
        header->addWidget(close);
        column->addLayout(header);

        auto* counters = new QHBoxLayout;
        counters->setSpacing(12);
        counters->addWidget(counter(QStringLiteral("Prompts"), "tray.full",
                                    theme::AppColors::accent().resolve(this), "prompts"));
        counters->addWidget(
            counter(QStringLiteral("Favorites"), "star.fill", QColor(255, 204, 0), "favorites"));
        counters->addWidget(counter(QStringLiteral("Pinned"), "pin.fill", QColor(88, 86, 214), "pinned"));
        counters->addWidget(counter(QStringLiteral("Shared"), "link", QColor(48, 176, 199), "shared"));
        counters->addWidget(
            counter(QStringLiteral("Collections"), "folder.fill", QColor(255, 149, 0), "collections"));
        column->addLayout(counters);

        const auto heading = [&](const QString& text) {
            QLabel* label = plainLabel(text, content);
            label->setFont(scaled(font(), 13, QFont::DemiBold));
            column->addWidget(label);
        };
        heading(QStringLiteral("Output type mix"));
        column->addWidget(m_typeChart);
        heading(QStringLiteral("Top tags"));
        // The message and the tag chart share one heading; drawCharts() makes one of them visible
        // and hides the other.
        column->addWidget(m_noTags);
        column->addWidget(m_tagChart);
        column->addStretch();
    }
    // The keys repeat the names given to counter() above and have to match them, or findChild()
    // returns null for the setText() call.
    const QList<QPair<const char*, qint64>> values{{"prompts", m_stats.prompts},
                                                   {"favorites", m_stats.favorites},
                                                   {"pinned", m_stats.pinned},
                                                   {"shared", m_stats.shared},
                                                   {"collections", m_stats.collections}};
    for (const auto& [name, value] : values)
        findChild<QLabel*>(QString::fromLatin1(name))->setText(QString::number(value));
    drawCharts();
}

void StatsSheet::drawCharts() {
    const QPalette& pal = palette();
    QColor subtle = theme::AppColors::subtleFill(pal);
    subtle.setAlphaF(subtle.alphaF() * 0.4);
    QColor secondary = pal.color(QPalette::WindowText);
    secondary.setAlphaF(0.6);
    const QString sheet = QStringLiteral("#kpiCard{background:rgba(%1,%2,%3,%4);border-radius:8px;}"
                                         "#secondary,#noTags{color:rgba(%5,%6,%7,%8);}")
                              .arg(subtle.red())
                              .arg(subtle.green())
                              .arg(subtle.blue())
                              .arg(subtle.alphaF())
                              .arg(secondary.red())
                              .arg(secondary.green())
                              .arg(secondary.blue())
                              .arg(secondary.alphaF());
    // Setting a style sheet restyles the dialog and its children, so a redraw that only brings new
    // numbers skips it.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);

    // One stacked set per type, each holding its count at its own category only, so every bar
    // takes its type's colour.
    QChart* types = newChart(pal);
    auto* typeSeries = new QStackedBarSeries;
    QStringList typeLabels;
    qint64 typeMax = 0;
    for (qsizetype i = 0; i < m_stats.outputTypes.size(); ++i) {
        const auto& [type, count] = m_stats.outputTypes.at(i);
        typeLabels.append(core::OutputTypes::label(type));
        auto* set = new QBarSet(core::OutputTypes::label(type));
        // With counts 5, 3 and 2 the sets are 5 0 0, 0 3 0 and 0 0 2. The zeros add no height in a
        // stack, whereas side-by-side bars would leave a gap for each set.
        for (qsizetype j = 0; j < m_stats.outputTypes.size(); ++j)
            set->append(j == i ? double(count) : 0.0);
        set->setColor(theme::CadrelCoreOutputTypeMacBridge::tintColor(type).resolve(pal));
        set->setBorderColor(Qt::transparent);
        typeSeries->append(set);
        typeMax = std::max(typeMax, count);
    }
    typeSeries->setBarWidth(0.6);
    types->addSeries(typeSeries);
    auto* typeAxis = new QBarCategoryAxis;
    typeAxis->append(typeLabels);
    styleAxis(typeAxis, pal);
    // Both the series and the axis have to be in the chart before they can be attached to each
    // other, hence addSeries(), addAxis(), attachAxis() in that order. The chart owns them from
    // then on.
    types->addAxis(typeAxis, Qt::AlignBottom);
    typeSeries->attachAxis(typeAxis);
    QValueAxis* typeCounts = countAxis(typeMax, pal);
    types->addAxis(typeCounts, Qt::AlignLeft);
    typeSeries->attachAxis(typeCounts);
    // setChart() hands the former chart back to the caller, so it is fetched first and deleted
    // afterwards, along with its series and axes. On the first draw that is the empty chart
    // QChartView creates for itself.
    QChart* oldTypes = static_cast<QChartView*>(m_typeChart)->chart();
    static_cast<QChartView*>(m_typeChart)->setChart(types);
    delete oldTypes;

    const bool noTags = m_stats.topTags.isEmpty();
    m_noTags->setVisible(noTags);
    m_tagChart->setVisible(!noTags);
    // Without tags the hidden view still gets a new chart, with no bars and a count axis from 0 to
    // 1.
    QChart* tags = newChart(pal);
    auto* tagSeries = new QHorizontalBarSeries;
    auto* tagSet = new QBarSet(QStringLiteral("Count"));
    tagSet->setColor(theme::AppColors::accent().resolve(pal));
    tagSet->setBorderColor(Qt::transparent);
    QStringList tagLabels;
    qint64 tagMax = 0;
    // The axis runs upwards: the most used tag is appended last so it stands on top.
    for (auto it = m_stats.topTags.crbegin(); it != m_stats.topTags.crend(); ++it) {
        // The chart lays its labels out as rich text: a tag is text, whatever it looks like.
        tagLabels.append(it->first.toHtmlEscaped());
        tagSet->append(double(it->second));
        tagMax = std::max(tagMax, it->second);
    }
    tagSeries->append(tagSet);
    tags->addSeries(tagSeries);
    auto* tagAxis = new QBarCategoryAxis;
    tagAxis->append(tagLabels);
    styleAxis(tagAxis, pal);
    // The bars run sideways, so the categories stand on the left and the counts at the bottom, the
    // reverse of the type chart.
    tags->addAxis(tagAxis, Qt::AlignLeft);
    tagSeries->attachAxis(tagAxis);
    QValueAxis* tagCounts = countAxis(tagMax, pal);
    tags->addAxis(tagCounts, Qt::AlignBottom);
    tagSeries->attachAxis(tagCounts);
    QChart* oldTags = static_cast<QChartView*>(m_tagChart)->chart();
    static_cast<QChartView*>(m_tagChart)->setChart(tags);
    delete oldTags;
}

} // namespace cadrel::app
