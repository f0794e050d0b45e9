/*
 * Builds one panel from a verdict label, a hop table, the timeline and two lists, and ShowSnapshot
 * refreshes all of them from a PathSnapshot. The table and the lists get fixed heights worked out
 * from their fonts, so the panel does not grow with the data, and longer contents scroll inside
 * each widget. Callers can put extra widgets under the verdict with AddBelowVerdict.
 */
#include "PathView.h"

#include "PathTexts.h"
#include "PathTimelineView.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowsInSight = 12; // hops shown without scrolling the table
constexpr int kListRows = 4;     // lines of a list shown without scrolling it
// Column 0 and every column from this index on are right-aligned; columns 1 and 2 stay
// left-aligned.
constexpr int kFirstFigureColumn = 3;

// The buddy makes the label's & mnemonic move the keyboard focus to that widget.
QLabel* Heading(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QListWidget* List(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setAccessibleName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    const int line = list->fontMetrics().height() + 2;
    // A font 16 px high gives 18 px lines, so the list is 72 px plus both frame widths plus 4 px.
    list->setFixedHeight(kListRows * line + 2 * list->frameWidth() + 4);
    return list;
}

// An empty list gets the single line none instead, so it never shows blank.
void Fill(QListWidget& list, const QStringList& lines, const QString& none) {
    list.clear();
    list.addItems(lines.isEmpty() ? QStringList{none} : lines);
}

} // namespace

PathView::PathView(QWidget* parent) : QWidget(parent) {
    verdict_ = new QLabel(this);
    verdict_->setTextFormat(Qt::PlainText);
    verdict_->setWordWrap(true);
    verdict_->setAccessibleName(QStringLiteral("Urteil"));
    QFont prominent = verdict_->font();
    prominent.setBold(true);
    prominent.setPointSizeF(prominent.pointSizeF() * 1.2);
    verdict_->setFont(prominent);
    verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    table_ = new QTableWidget(0, int(HopTableHeaders().size()), this);
    table_->setHorizontalHeaderLabels(HopTableHeaders());
    table_->setAccessibleName(QStringLiteral("Hops"));
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setTabKeyNavigation(false); // Tab leaves the table; arrows move within
    table_->setWordWrap(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    timeline_ = new PathTimelineView(this);
    changes_ = List(QStringLiteral("Streckenwechsel"), this);
    routes_ = List(QStringLiteral("Frühere Strecken"), this);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(verdict_);
    layout_->addWidget(Heading(QStringLiteral("&Hops:"), table_, this));
    layout_->addWidget(table_);
    layout_->addWidget(timeline_);
    layout_->addWidget(Heading(QStringLiteral("Strecken&wechsel:"), changes_, this));
    layout_->addWidget(changes_);
    layout_->addWidget(Heading(QStringLiteral("&Frühere Strecken:"), routes_, this));
    layout_->addWidget(routes_);
    layout_->addStretch(1);
    // The empty snapshot gives every part its texts and heights before the first real snapshot
    // arrives.
    ShowSnapshot(PathSnapshot{});
}

// Each call lands directly below the verdict, so a widget added later sits above the ones added
// before it.
void PathView::AddBelowVerdict(QWidget* widget) {
    layout_->insertWidget(layout_->indexOf(verdict_) + 1, widget);
}

void PathView::ShowSnapshot(const PathSnapshot& snapshot) {
    verdict_->setText(VerdictText(snapshot));
    FillTable(snapshot);
    timeline_->SetSnapshot(snapshot);
    FillLists(snapshot);
}

void PathView::FillTable(const PathSnapshot& snapshot) {
    const int selected = table_->currentRow();
    table_->setRowCount(int(snapshot.rows.size()));
    for (int row = 0; row < int(snapshot.rows.size()); ++row) {
        const QStringList cells = HopTableCells(snapshot.rows[std::size_t(row)]);
        for (int column = 0; column < cells.size(); ++column) {
            // Items are reused from one snapshot to the next. Only missing cells are created, and
            // their alignment is set once, at creation.
            QTableWidgetItem* item = table_->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                if (column == 0 || column >= kFirstFigureColumn)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table_->setItem(row, column, item);
            }
            item->setText(cells[column]);
        }
    }
    // The selection stays on its hop while the figures change under it.
    if (selected >= 0 && selected < table_->rowCount())
        table_->setCurrentCell(selected, table_->currentColumn());
    // Every hop in sight up to a dozen; a longer path scrolls within the table.
    const int rows = std::clamp(table_->rowCount(), 1, kRowsInSight);
    // Zero hops still leave room for one row; 30 hops give a table 12 rows high with a scroll bar.
    const int rowHeight = table_->verticalHeader()->defaultSectionSize();
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + rows * rowHeight +
                           2 * table_->frameWidth() + 2);
}

// The last route is the current one and is skipped. With three routes the loop reads routes[1],
// then routes[0]. With zero or one route it adds nothing, because the count is tested before it is
// decremented and so never goes below zero.
void PathView::FillLists(const PathSnapshot& snapshot) {
    QStringList changes;
    // The newest first: it is what the user looks for.
    for (auto change = snapshot.changes.rbegin(); change != snapshot.changes.rend(); ++change)
        changes << RouteChangeText(*change);
    Fill(*changes_, changes, QStringLiteral("Kein Streckenwechsel in dieser Zeit."));
    QStringList routes;
    // Every route but the current one (the last), the newest first.
    for (std::size_t i = snapshot.routes.size(); i-- > 1;)
        routes << KnownRouteText(snapshot.routes[i - 1]);
    Fill(*routes_, routes, QStringLiteral("Keine frühere Strecke in dieser Zeit."));
}
