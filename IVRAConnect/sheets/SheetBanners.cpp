/*
 * Builds five stacked rows above a workbook, one for each kind of pending message, and shows those
 * whose value is set. The state lives in the workbook store and the chart store, not here: a
 * button writes to its store, and the stores' change signals lead to refresh(), which sets the
 * rows' texts and visibility from the current values. The workbook is held by reference and must
 * outlive this widget, while the chart store may be replaced or absent.
 */
#include "sheets/SheetBanners.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "sheets/SheetChartStore.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/Theme.h"

namespace {

// A row on a rounded fill of its colour at a low opacity.
class Banner : public QWidget {
public:
    Banner(Theme::SystemColor color, QWidget *parent) : QWidget(parent), m_color(color) { }

protected:
    // The colour is worked out from the current palette on each paint, so a repaint after a
    // palette change picks up the new one.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::color(m_color, palette());
        fill.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    const Theme::SystemColor m_color;
};

QPushButton *plainButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

SheetBanners::SheetBanners(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    QPushButton *dismissNotice = plainButton(QStringLiteral("Dismiss"), QStringLiteral("dismiss"), this);
    m_notice = banner(QStringLiteral("noticeBanner"), Theme::SystemColor::orange, m_noticeText, {dismissNotice});
    connect(dismissNotice, &QPushButton::clicked, this, [this] { m_model.setNotice(std::nullopt); });

    QPushButton *dismissError = plainButton(QStringLiteral("Dismiss"), QStringLiteral("dismiss"), this);
    m_error = banner(QStringLiteral("errorBanner"), Theme::SystemColor::red, m_errorText, {dismissError});
    connect(dismissError, &QPushButton::clicked, this, [this] { m_model.setError(std::nullopt); });

    QPushButton *mergeAnyway = plainButton(QStringLiteral("Merge anyway"), QStringLiteral("mergeAnyway"), this);
    QPalette destructive = mergeAnyway->palette();
    destructive.setColor(QPalette::ButtonText, Theme::color(Theme::SystemColor::red, destructive));
    mergeAnyway->setPalette(destructive);
    QPushButton *cancel = plainButton(QStringLiteral("Cancel"), QStringLiteral("mergeCancel"), this);
    m_merge = banner(QStringLiteral("mergeBanner"), Theme::SystemColor::orange, m_mergeText, {mergeAnyway, cancel});
    connect(mergeAnyway, &QPushButton::clicked, this, [this] {
        // The question is read at the click, so the ranges are the current ones, and a click after
        // it was withdrawn does nothing. The local copy keeps the ranges alive if the call changes
        // the store's question.
        if (const std::optional<SheetWorkbook::MergeAsk> ask = m_model.mergeAsk())
            m_model.mergeRanges(ask->ranges, true);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.setMergeAsk(std::nullopt); });

    QPushButton *dismissSheet = plainButton(QStringLiteral("Dismiss"), QStringLiteral("dismiss"), this);
    m_sheetError = banner(QStringLiteral("sheetErrorBanner"), Theme::SystemColor::red, m_sheetErrorText, {dismissSheet});
    connect(dismissSheet, &QPushButton::clicked, this, [this] { m_model.setSheetError(std::nullopt); });

    QPushButton *dismissChart = plainButton(QStringLiteral("Dismiss"), QStringLiteral("dismiss"), this);
    m_chartError = banner(QStringLiteral("chartErrorBanner"), Theme::SystemColor::red, m_chartErrorText, {dismissChart});
    connect(dismissChart, &QPushButton::clicked, this, [this] {
        if (m_charts)
            m_charts->setError(std::nullopt);
    });

    // This order fixes the rows' places from top to bottom, whichever message arrives first.
    for (QWidget *row : {m_notice, m_error, m_merge, m_sheetError, m_chartError})
        column->addWidget(row);
    for (auto changed : {&SheetWorkbook::noticeChanged, &SheetWorkbook::errorChanged, &SheetWorkbook::mergeAskChanged,
                         &SheetWorkbook::sheetErrorChanged})
        connect(&m_model, changed, this, &SheetBanners::refresh);
    refresh();
}

// `text` is an output: the new label is stored in the caller's pointer, which refresh() later
// fills, so the rows must be built before refresh() first runs.
QWidget *SheetBanners::banner(const QString &name, Theme::SystemColor tint, QLabel *&text,
                              const QList<QPushButton *> &buttons)
{
    auto *row = new Banner(tint, this);
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(8);
    text = new QLabel(row);
    text->setObjectName(QStringLiteral("text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(text, 1);
    for (QPushButton *button : buttons) {
        button->setParent(row);
        button->setFlat(true);
        line->addWidget(button, 0, Qt::AlignVCenter);
    }
    row->hide();
    return row;
}

void SheetBanners::setCharts(SheetChartStore *charts)
{
    // Without this the previous store would go on triggering refresh(), and setting the same store
    // twice would connect it twice.
    if (m_charts)
        disconnect(m_charts, nullptr, this, nullptr);
    m_charts = charts;
    if (charts) {
        connect(charts, &SheetChartStore::errorChanged, this, &SheetBanners::refresh);
        connect(charts, &SheetChartStore::selectedIdChanged, this, &SheetBanners::refresh);
    }
    refresh();
}

// The sheet error stays in the store while naming is open and shows here again on closing if it is
// still set.
void SheetBanners::setNaming(bool open)
{
    m_naming = open;
    refresh();
}

// Sets every row afresh from the stores, so it doesn't matter which change led here. The last step
// tests isHidden() rather than isVisible(), because a child of a hidden parent is never visible
// and this widget, once hidden, would not come back.
void SheetBanners::refresh()
{
    // Visibility follows whether a value is set, not its text: a set but empty message still shows
    // its row.
    const auto put = [](QWidget *row, QLabel *text, const std::optional<QString> &value) {
        text->setText(value.value_or(QString()));
        row->setVisible(value.has_value());
    };
    put(m_notice, m_noticeText, m_model.notice());
    put(m_error, m_errorText, m_model.error());
    const std::optional<SheetWorkbook::MergeAsk> &ask = m_model.mergeAsk();
    put(m_merge, m_mergeText, ask ? std::optional<QString>(mergeText(ask->lost)) : std::nullopt);
    put(m_sheetError, m_sheetErrorText, m_naming ? std::nullopt : m_model.sheetError());
    // While a chart is selected its editor shows the chart error.
    put(m_chartError, m_chartErrorText,
        m_charts && !m_charts->selectedId() ? m_charts->error() : std::optional<QString>());
    // Nothing to show: no gap in the editor's column either.
    setVisible(!m_notice->isHidden() || !m_error->isHidden() || !m_merge->isHidden() || !m_sheetError->isHidden()
               || !m_chartError->isHidden());
}

// For 1 the text says "1 other value"; for 1234 it says "1,234 other values" with English
// grouping. Zero takes the plural.
QString SheetBanners::mergeText(qint64 lost)
{
    return QStringLiteral("Merging keeps only the top-left value. ") + QLocale().toString(lost)
        + QStringLiteral(" other ") + (lost == 1 ? QStringLiteral("value") : QStringLiteral("values"))
        + QStringLiteral(" will be deleted.");
}
