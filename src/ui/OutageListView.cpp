/*
 * Fills a flat four-column list from a range's outages, bad stretches and unmeasured spans, merged
 * and sorted by start. Each row keeps its start and end log seconds as item data, so a click can
 * report the stretch relative to the day it begins in.
 */
#include "OutageListView.h"

#include "quality/LogTime.h"
#include "quality/QualityTexts.h"

#include <QHeaderView>
#include <algorithm>

namespace {

// These roles on column 0 carry the row's raw log seconds; the shown texts are for reading only.
constexpr int kStartRole = Qt::UserRole;
constexpr int kEndRole = Qt::UserRole + 1;

} // namespace

OutageListView::OutageListView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(4);
    setHeaderLabels({QStringLiteral("Beginn"), QStringLiteral("Ende"), QStringLiteral("Dauer"),
                     QStringLiteral("Fehlschläge")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAccessibleName(QStringLiteral("Ausfälle"));
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const qint64 start = item->data(0, kStartRole).toLongLong();
        const qint64 end = item->data(0, kEndRole).toLongLong();
        const QDate day = DayOfLogSecond(start);
        const qint64 dayStart = LogSecond(day, 0);
        // Both ends are counted from LogSecond of the start's day at 0, so an end that lies in a
        // later day gives an offset beyond any second of the start's day.
        emit StretchChosen(day, LossDayMark{start - dayStart, end - dayStart});
    });
}

void OutageListView::SetRange(const RangeQuality& range) {
    clear();
    struct Row {
        qint64 start;
        qint64 end;
        QString failures;
    };
    std::vector<Row> rows;
    for (const Outage& outage : range.outages)
        rows.push_back({outage.start, outage.end, QString::number(outage.failures)});
    for (const BadStretch& stretch : range.badStretches)
        rows.push_back({stretch.start, stretch.end,
                        QStringLiteral("schlecht, ") + PercentText(stretch.LossPercent()) +
                            QStringLiteral(" Verlust")});
    for (const UnmeasuredSpan& span : range.unmeasured)
        rows.push_back({span.start, span.end, QStringLiteral("nicht gemessen")});
    // Rows are ordered by start only, and std::sort is not stable, so rows of different kinds with
    // equal starts may come in either order.
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.start < b.start; });
    QList<QTreeWidgetItem*> items;
    for (const Row& row : rows) {
        auto* item = new QTreeWidgetItem({MomentText(row.start), MomentText(row.end),
                                          DurationText(row.end - row.start), row.failures});
        item->setData(0, kStartRole, row.start);
        item->setData(0, kEndRole, row.end);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    // All items are added in one call, after they are built.
    addTopLevelItems(items);
}
