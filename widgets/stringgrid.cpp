/*
 * Presents a Qt table as a grid whose row 0 is the header. Grid row r is table row r - 1, so
 * texts, the current row and the selection signal are shifted by one on the way in or out, while
 * row 0 goes to the header items made in the constructor.
 */
#include "widgets/stringgrid.h"

#include <QHeaderView>
#include <QSignalBlocker>

namespace platform {

StringGrid::StringGrid(int columns, QWidget *parent) : QTableWidget(0, columns, parent)
{
    verticalHeader()->hide(); // no fixed column
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    // setCells() writes to these items without a null check, so each column needs one from the
    // start.
    for (int c = 0; c < columns; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        // The row is -1 when no cell is current any more, and then nothing is emitted.
        if (row >= 0)
            emit selectCell(column, row + 1);
    });
}

QString StringGrid::Cells(int column, int row) const
{
    // A cell never written has no item and reads as an empty text.
    const QTableWidgetItem *cell = row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
    return cell ? cell->text() : QString();
}

void StringGrid::setCells(int column, int row, const QString &text)
{
    if (row == 0) {
        horizontalHeaderItem(column)->setText(text);
        return;
    }
    if (QTableWidgetItem *cell = item(row - 1, column))
        cell->setText(text);
    else
        setItem(row - 1, column, new QTableWidgetItem(text));
}

void StringGrid::setRowCount(int rows)
{
    // A count of 5 makes 4 data rows; 0 and 1 both leave none.
    QTableWidget::setRowCount(std::max(rows - 1, 0));
}

void StringGrid::setRow(int row)
{
    // Without this, currentCellChanged would run and emit selectCell.
    const QSignalBlocker quiet(this);
    // Row 0 becomes -1, which leaves no current cell. The column is kept, or 0 when there was
    // none.
    setCurrentCell(row - 1, std::max(currentColumn(), 0));
}

void StringGrid::setColWidths(std::initializer_list<int> widths)
{
    int c = 0;
    for (int w : widths)
        setColumnWidth(c++, w);
}

void StringGrid::setDefaultRowHeight(int height)
{
    // Set first, so that the default size isn't below the minimum in force.
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumHeight(height);
    horizontalHeader()->setMaximumHeight(height);
}

} // namespace platform
