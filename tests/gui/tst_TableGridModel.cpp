// The grid's item model over a real currency table, checked by Qt's model tester while the table goes through
// what the browse window puts it through: rows stored, moved by a post and deleted, the cursor moved, the grid
// refreshed, the table emptied and a data file read into it.

#include "GuiTestSupport.h"
#include "TBinaryStreamFormat.h"
#include "TMemTable.h"
#include "TSignalRec.h"
#include "TTableGridModel.h"
#include "uDM.h"
#include "uSignalColumns.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

constexpr int Today = 40100;

// The window's columns, and one the table lacks.
QList<TGridColumn> Columns() {
    QList<TGridColumn> columns = SignalGridColumns();
    columns.append({QStringLiteral("MISSING"), QStringLiteral("Missing"), false, 88, Qt::AlignLeft, {}, false, {}});
    return columns;
}

TSignalRec Record(double day, const char* time, double current) {
    TSignalRec rec = MakeEmptySignalRec("GBP/CHF");
    rec.Date = day;
    WriteShortText(rec.Time, time);
    rec.Current = rec.Highest = rec.Lowest = rec.Price24 = rec.Price48 = rec.Price64 = current;
    rec.SellSig = current + 0.01;
    return rec;
}

// A program table (its columns, formats and order, newest first) at path, with the grid's model wired to it
// as the browse window wires its own, and the model under the tester.
struct TGrid {
    explicit TGrid(const QString& path) {
        Table.Tag = 4;
        PrepareSignalTable(Table, path);
        LoadSignalTable(Table);
        Model = std::make_unique<TTableGridModel>(Table, Columns(), QFont());
        QObject::connect(&Table, &TMemTable::DataChanged, Model.get(), &TTableGridModel::Refresh);
        QObject::connect(&Table, &TMemTable::CurrentChanged, Model.get(), &TTableGridModel::CurrentRowMoved);
        Tester = std::make_unique<QAbstractItemModelTester>(Model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void Store(double day, const char* time, double current) { PlaceRecord(Table, Record(day, time, current), Today); }

    // The row the indicator points at, -1 when none.
    int IndicatorRow() const {
        int found = -1;
        for (int row = 0; row < Model->rowCount(); ++row) {
            if (!Model->headerData(row, Qt::Vertical, Qt::DecorationRole).value<QPixmap>().isNull()) {
                if (found >= 0) {
                    return -2; // more than one
                }
                found = row;
            }
        }
        return found;
    }

    TMemTable Table;
    std::unique_ptr<TTableGridModel> Model;
    std::unique_ptr<QAbstractItemModelTester> Tester;
};

// The model shows the table as it is: its rows in order, their display texts, the indicator on the current row.
void CheckShowsTable(const TGrid& grid) {
    QCOMPARE(grid.Model->rowCount(), grid.Table.RecordCount());
    QCOMPARE(grid.Model->columnCount(), Columns().size());
    const QList<TGridColumn> columns = Columns();
    for (int row = 0; row < grid.Table.RecordCount(); ++row) {
        for (int column = 0; column < columns.size(); ++column) {
            QCOMPARE(grid.Model->index(row, column).data().toString(),
                     grid.Table.RowDisplayText(row, grid.Table.FieldIndex(columns[column].FieldName)));
        }
    }
    QCOMPARE(grid.IndicatorRow(), grid.Table.IsEmpty() ? -1 : grid.Table.RecNo() - 1);
}

} // namespace

class TestTableGridModel : public QObject {
    Q_OBJECT

private slots:
    void modelFollowsEveryChangeOfTheTable() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("GBPCHF.kvt"));
        TGrid grid(path);
        CheckShowsTable(grid);

        // Rows stored, each taking its place among the others (newest first) and becoming current.
        grid.Store(40000, "0930", 1.5);
        CheckShowsTable(grid);
        for (const auto& [day, time] : {std::pair{40002.0, "1200"}, {40001.0, "0800"}, {40003.0, "930"}}) {
            grid.Store(day, time, 1.6);
            CheckShowsTable(grid);
        }
        QCOMPARE(grid.Model->index(0, 1).data().toString(), QStringLiteral(" 9:30")); // through the edit mask

        // The current row moved every way the navigator and the grid move it.
        for (const auto move : {&TMemTable::First, &TMemTable::Next, &TMemTable::Last, &TMemTable::Prior}) {
            (grid.Table.*move)();
            CheckShowsTable(grid);
        }
        grid.Table.SetRecNo(2);
        CheckShowsTable(grid);

        // A post that moves the row: the oldest row gets the newest day.
        grid.Table.Last();
        grid.Table.Edit();
        grid.Table.SetValue(ColumnName(TSignalColumnId::Date), 40010.0);
        grid.Table.Post();
        QCOMPARE(grid.Table.RecNo(), 1);
        CheckShowsTable(grid);

        grid.Model->Refresh();
        CheckShowsTable(grid);

        // Rows deleted: in the middle, the last one while current, then every one.
        grid.Table.SetRecNo(2);
        grid.Table.Delete();
        CheckShowsTable(grid);
        grid.Table.Last();
        grid.Table.Delete();
        CheckShowsTable(grid);
        while (!grid.Table.IsEmpty()) {
            grid.Table.Delete();
            CheckShowsTable(grid);
        }
        QCOMPARE(grid.IndicatorRow(), -1);

        // A data file read into the emptied table, as the window reads one another writer changed.
        TMemTable other;
        PrepareSignalTable(other, dir.filePath(QStringLiteral("other.kvt")));
        LoadSignalTable(other);
        for (int day = 0; day < 5; ++day) {
            PlaceRecord(other, Record(40020 + day, "1015", 1.2 + day / 100.0), Today);
        }
        other.DefaultFormat().WriteTableFile(other, path);
        LoadSignalTable(grid.Table);
        QCOMPARE(grid.Table.RecordCount(), 5);
        CheckShowsTable(grid);

        // A file of fewer rows read over more rows, with the cursor on a row the file does not have.
        TMemTable shorter;
        PrepareSignalTable(shorter, dir.filePath(QStringLiteral("shorter.kvt")));
        LoadSignalTable(shorter);
        PlaceRecord(shorter, Record(40030, "1015", 1.3), Today);
        shorter.DefaultFormat().WriteTableFile(shorter, path);
        grid.Table.Last();
        LoadSignalTable(grid.Table);
        QCOMPARE(grid.Table.RecordCount(), 1);
        CheckShowsTable(grid);
    }

    void displayUpdatesSuspendedLeaveTheGridAsItWas() {
        QTemporaryDir dir;
        TGrid grid(dir.filePath(QStringLiteral("GBPCHF.kvt")));
        for (int day = 0; day < 3; ++day) {
            grid.Store(40000 + day, "1200", 1.5);
        }
        grid.Table.First();
        QSignalSpy resets(grid.Model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy headers(grid.Model.get(), &QAbstractItemModel::headerDataChanged);
        {
            // A walk over the rows as the chart and the report make it.
            TControlsSuspension suspended(grid.Table);
            for (grid.Table.Last(); !grid.Table.Bof(); grid.Table.Prior()) {
            }
            grid.Table.SetRecNo(1);
            QCOMPARE(resets.size(), 0);
            QCOMPARE(headers.size(), 0);
            QCOMPARE(grid.IndicatorRow(), 0);
        }
        CheckShowsTable(grid);
    }
};

int main(int argc, char** argv) {
    UseTestLocale();
    QApplication app(argc, argv);
    TestTableGridModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TableGridModel.moc"
