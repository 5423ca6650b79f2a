#pragma once
// The new-report wizard of lndesigner: a connection (a SQLite file, PostgreSQL, ODBC, a CSV or a
// JSON file) and a table or query, the fields to print, an optional field to group the records
// by and the fields to total; it lays out a list or a grouped report that the author then edits
// like any other: a page header with the title and the date, the column headers, the detail, a
// group band and group footer with the group's totals (Sum_<FIELD>), a summary with the report's
// totals and a page footer with the page number. Number fields that are totalled get a persistent
// field with a display format of two decimals when they hold fractions.
//
// The window shows it through UI().ShowForm("TNewReportWizard", Choice) with a TNewReportChoice,
// which it fills; the form text comes from NewReportText. Its controls carry these names:
//   dialog "NewReportWizard"; "WzKind" (the kind of data), "WzDatabase" (the file, or the
//   connection string) and "WzBrowse" (a file chooser through UI()); "WzTable" (a table, its list
//   filled by "WzListTables") or "WzQuery" (a query, which wins when it is not empty);
//   "WzReadFields" (reads the fields, off the GUI thread); "WzFields" (checkable: the fields
//   printed, in order); "WzGroup" (the field to group by, or none); "WzTotals" (checkable: the
//   number fields totalled); "WzTitle"; "WzMessage" (what went wrong, or what to mind);
//   "WzFinish" and "WzCancel".
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "form_worker.h"
#include "linhagrafo/platform/classes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace linhagrafo {

// The kinds of data the wizard connects to; the classes of each are made only where this build
// has them.
enum TNewReportKind : int { nrSQLite, nrPostgreSQL, nrODBC, nrCSV, nrJSON };

// A field of the chosen data as the wizard lays it out.
struct TNewReportField {
    std::string Name;  // Windows-1252, as the dataset names it
    int Type = 0;      // TFieldType
    int Width = 10;    // the columns its values print in
    bool Number = false;
    bool Fraction = false;  // a number with decimals (an amount)
};

// What the person chose; texts UTF-8 (names of fields Windows-1252, as the dataset gives them).
class TNewReportChoice : public TComponent {
public:
    explicit TNewReportChoice(TComponent* Owner = nullptr) : TComponent(Owner) {}
    TNewReportKind Kind = nrSQLite;
    std::string Database;  // file name, or connection string
    std::string Table;
    std::string Query;     // wins over Table when not empty
    std::string Title;
    std::string Name = "Relatorio";  // of the report component
    std::vector<TNewReportField> Available;  // what reading the data gave
    std::vector<std::string> Fields;         // printed, in order
    std::string Group;                       // empty: a list
    std::vector<std::string> Totals;
};

// The SQL the dataset runs: Query, else every column of Table (ordered by Group when grouping).
std::string NewReportSql(const TNewReportChoice& C);
// A form with only the choice's connection and dataset ("Dados"), to read its fields.
std::string NewReportDataText(const TNewReportChoice& C);
// The whole report. Raises Exception naming what is missing (no data, no field).
std::string NewReportText(const TNewReportChoice& C);
// The fields of dataset "Dados" of a form read from NewReportDataText, opened (raises what
// opening raises).
std::vector<TNewReportField> NewReportFields(TComponent& Form);

class TNewReportWizard : public QDialog {
    Q_OBJECT
public:
    TNewReportWizard(TNewReportChoice& Choice, QWidget* Parent = nullptr);
    // Reads the fields of the data chosen (off the GUI thread); FieldsRead when they are listed.
    void ReadFields();
    void ListTables();
    bool Busy() const { return FWorker.Busy(); }
    // Takes the controls into the choice; false (and WzMessage says why) when they are incomplete.
    bool Accept();

signals:
    void FieldsRead();
    void TablesListed();

private:
    void ShowFields();
    void SetMessage(const std::string& Utf8);
    TNewReportChoice& FChoice;
    std::string FReadError;  // why the last reading of the fields failed
    QComboBox* FKind;
    QLineEdit* FDatabase;
    QComboBox* FTable;
    QPlainTextEdit* FQuery;
    QListWidget* FFields;
    QComboBox* FGroup;
    QListWidget* FTotals;
    QLineEdit* FTitle;
    QLabel* FMessage;
    TFormWorker FWorker;
};

// Registers the wizard as the Qt form "TNewReportWizard" (InstallDesigner calls it).
void RegisterNewReportWizard();

}  // namespace linhagrafo
