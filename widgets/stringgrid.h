#pragma once

#include <QTableWidget>

namespace platform {

// A grid of texts whose row 0 is a fixed header row and whose other rows
// hold the data, addressed as Cells(column, row) with the header as row 0.
// The header is the table's column header, so it stays in view when the
// rows scroll. Cells are not editable; a click selects the whole row.
class StringGrid : public QTableWidget
{
    Q_OBJECT
public:
    StringGrid(int columns, QWidget *parent = nullptr);

    QString Cells(int column, int row) const;
    void setCells(int column, int row, const QString &text);

    // Rows counted with the header.
    int RowCount() const { return rowCount() + 1; }
    // Cuts or adds data rows; the texts of cut rows are gone.
    void setRowCount(int rows);
    // The current row (0 when there is none) and making a row current
    // without running the selection event.
    int Row() const { return currentRow() + 1; }
    void setRow(int row);

    void setColWidths(std::initializer_list<int> widths);
    void setDefaultRowHeight(int height);

signals:
    // The user selected a cell of a data row.
    void selectCell(int column, int row);
};

} // namespace platform
