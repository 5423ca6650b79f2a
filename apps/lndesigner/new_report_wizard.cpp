/*
 * Builds the text of a report form from a set of choices, and runs the dialog that collects them.
 * A TNewReportChoice is the state both halves share: the dialog writes its controls into it, and
 * the text functions take it as const. Reading the fields goes through a smaller form text with
 * just the connection and dataset, which a worker turns into components; the fields found there
 * become Available, and the lists are rebuilt from it. Accept then takes the controls back and
 * builds the whole report as a trial, so the fields have to be read before it can succeed.
 */
#include "new_report_wizard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

#include "design_document.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/design/design_data.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"

namespace linhagrafo {

namespace {

QString Utf8(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())); }
std::string Utf8Of(const QString& S) { return S.toUtf8().toStdString(); }

// The classes of each kind: connection (none for files), dataset, and the connection's property.
struct TKindClasses {
    // A null Connection is what marks a kind as a file: IsFile, Available and DataObjects all
    // branch on it.
    const char* Connection;
    const char* DataSet;
    const char* Property;  // of the connection, or of the dataset for a file
    const char* Caption;   // TrMark
};
// Indexed directly by TNewReportKind, so the rows must stay in the order of the enum: nrCSV is 3
// and picks the fourth row. A new kind needs its row at the same position.
const TKindClasses Kinds[] = {
    {"TSQLiteConnection", "TSQLiteQuery", "DatabaseName", TrMark("SQLite database file")},
    {"TPGConnection", "TPGQuery", "ConnectionString", TrMark("PostgreSQL (connection string)")},
    {"TODBCConnection", "TODBCQuery", "ConnectionString", TrMark("ODBC (connection string)")},
    {nullptr, "TCSVDataSet", "FileName", TrMark("CSV file")},
    {nullptr, "TJSONDataSet", "FileName", TrMark("JSON file")},
};

// Classes are looked up by name at run time, so a kind whose classes are not registered is
// reported as absent. A file kind needs its dataset class alone.
bool Available(TNewReportKind K) {
    const TKindClasses& k = Kinds[K];
    return TClassRegistry::Instance().Find(k.DataSet) && (!k.Connection || TClassRegistry::Instance().Find(k.Connection));
}

// A file is its own table, which is why NewReportText lets these kinds through with neither a
// table nor a query.
bool IsFile(TNewReportKind K) { return Kinds[K].Connection == nullptr; }

// A text as a form stores it: Windows-1252 in quotes, a quote doubled, control characters as #N.
std::string FormString(const std::string& Utf8Text) {
    // Converted before the loop, so that each pass sees one whole character as one byte.
    const std::string text = Utf8ToCp1252(Utf8Text);
    std::string r;
    bool open = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // A control character cannot stand inside quotes, so the open literal is closed first and
        // the next printable character opens a new one. A line feed between a and b gives
        // 'a'#10'b'.
        if (c < 32) {
            if (open) r += '\'';
            open = false;
            r += '#' + std::to_string(c);
            continue;
        }
        if (!open) r += '\'';
        open = true;
        r += ch;
        // The quote itself was added just above; this second one escapes it, so it's becomes
        // 'it''s'.
        if (ch == '\'') r += '\'';
    }
    if (open) r += '\'';
    // With no characters no quote was ever opened, and a property still needs a value after its
    // equals sign.
    return r.empty() ? std::string("''") : r;
}

// A name of a field or table in the SQL of the kind: in double quotes, a quote doubled.
std::string SqlName(const std::string& Name) {
    std::string r = "\"";
    for (char c : Name) {
        r += c;
        if (c == '"') r += '"';
    }
    return r + "\"";
}

// "total" gives "Total", "valor_pago" gives "ValorPago": a part of a component's name.
std::string NamePart(const std::string& Field) {
    std::string r;
    bool upper = true;
    for (char c : Field) {
        // Anything but an ASCII letter or digit is dropped and makes the next kept character upper
        // case. The test on 128 removes accented letters whatever the locale says of them: "preço
        // 2" gives "PreO2".
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 128) {
            upper = true;
            continue;
        }
        r += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    // A name without a single ASCII letter or digit would leave nothing to tell the component by.
    return r.empty() ? std::string("Campo") : r;
}

// The persistent field class of a number field with decimals, as the fields editor makes it.
const char* FractionFieldClass(int Type) {
    switch (static_cast<TFieldType>(Type)) {
        case ftCurrency: return "TCurrencyField";
        case ftBCD: return "TBCDField";
        default: return "TFloatField";
    }
}

// The result points into C.Available, so it is valid only until that vector changes. Null means
// the data has no such field.
const TNewReportField* FieldOf(const TNewReportChoice& C, const std::string& Name) {
    for (const TNewReportField& f : C.Available)
        if (SameText(f.Name, Name)) return &f;
    return nullptr;
}

bool Has(const std::vector<std::string>& List, const std::string& Name) {
    return std::any_of(List.begin(), List.end(), [&](const std::string& s) { return SameText(s, Name); });
}

// The connection and dataset "Dados" of the choice, as lines of a form inside the report.
std::string DataObjects(const TNewReportChoice& C, const std::string& Persistent) {
    const TKindClasses& k = Kinds[C.Kind];
    std::string r;
    if (k.Connection) {
        r += std::string("  object Conexao: ") + k.Connection + "\n    " + k.Property + " = " + FormString(C.Database) +
             "\n  end\n";
        // The dataset refers to the connection by the component name written just above; the two
        // must change together.
        r += std::string("  object Dados: ") + k.DataSet + "\n    Connection = Conexao\n    SQL.Strings = (\n      " +
             FormString(NewReportSql(C)) + ")\n";
    } else {
        r += std::string("  object Dados: ") + k.DataSet + "\n    " + k.Property + " = " + FormString(C.Database) + "\n";
    }
    // Both branches leave the dataset object open. Persistent goes in before its closing "end",
    // which is what makes the persistent fields children of Dados.
    return r + Persistent + "  end\n";
}

// A line of cells: Cells are the items' bodies ("Text = 'x'\n Width = 8"), one per cell.
std::string Line(const std::string& Name, bool Data, const std::vector<std::string>& Cells) {
    // A cell's body must end with a line break, because the closing "end" of the item is appended
    // straight after it. Prop supplies that break.
    std::string r = "    object " + Name + (Data ? ": TLNDataLine\n      DataCells = <" : ": TLNTextLine\n      TextCells = <");
    for (size_t i = 0; i < Cells.size(); ++i) r += "\n        item\n" + Cells[i] + "        end";
    return r + ">\n    end\n";
}

// Value is written as it stands: texts have to pass through FormString first, while numbers,
// enumeration values and component or handler names go in bare.
std::string Prop(const std::string& Name, const std::string& Value) { return "          " + Name + " = " + Value + "\n"; }

}  // namespace

// A table's name in SQL: a server's "schema.table" (as its list gives them) names both parts;
// a SQLite file's tables are plain names.
std::string TableName(const TNewReportChoice& C) {
    const std::string table = Utf8ToCp1252(C.Table);
    // A dot in a SQLite name is part of the name, so a.b stays "a.b" in one pair of quotes.
    if (C.Kind == nrSQLite) return SqlName(table);
    std::string r;
    size_t start = 0;
    // Each part is quoted separately, since quoting the whole would name one table with a dot in
    // it: public.orders becomes "public"."orders". Without a dot the loop does not run and the
    // name is quoted once below.
    for (size_t dot; (dot = table.find('.', start)) != std::string::npos; start = dot + 1)
        r += SqlName(table.substr(start, dot - start)) + ".";
    return r + SqlName(table.substr(start));
}

// Whether a generic handler can name the field: <prefix><FIELD> is an identifier of the form.
bool HandlerName(const std::string& Field) {
    // Stricter than an identifier needs after a prefix: a leading digit is refused as well.
    // "valor_pago" passes; "2nd", "valor pago" and a name with an accent do not.
    if (Field.empty() || std::isdigit(static_cast<unsigned char>(Field[0]))) return false;
    return std::all_of(Field.begin(), Field.end(), [](char c) {
        return c == '_' || (static_cast<unsigned char>(c) < 128 && std::isalnum(static_cast<unsigned char>(c)));
    });
}

std::string NewReportSql(const TNewReportChoice& C) {
    // A typed query is returned untouched, without an ORDER BY even when Group is set, so the
    // records reach the group band in the order the query gives them.
    if (!C.Query.empty()) return C.Query;
    std::string sql = "SELECT * FROM " + TableName(C);
    // Sorting brings the records of one group together, so that a group is not broken into several
    // runs.
    if (!C.Group.empty()) sql += " ORDER BY " + SqlName(C.Group);
    return sql;
}

// The result is a complete form, with the report component as its root and no bands.
// NewReportFields and ListTables find the dataset in it by the name "Dados".
std::string NewReportDataText(const TNewReportChoice& C) {
    return "object " + C.Name + ": TLinhagrafo\n  DataSet = Dados\n" + DataObjects(C, "") + "end\n";
}

std::vector<TNewReportField> NewReportFields(TComponent& Form) {
    auto* d = dynamic_cast<TDataSet*>(Form.FindComponent("Dados"));
    // The cast gives null both when the component is absent and when it is not a dataset, so one
    // test covers both.
    if (!d) throw Exception(Tr("the form has no dataset to read"));
    TDesignTimeData open;
    open.Open(d);
    std::vector<TNewReportField> r;
    for (int i = 0; i < d->FieldCount(); ++i) {
        const TField* f = d->Fields(i);
        TNewReportField n;
        n.Name = f->FieldName();
        n.Type = static_cast<int>(f->DataType());
        n.Number = IsNumericFieldType(f->DataType());
        n.Fraction = IsFloatFieldType(f->DataType());
        // The name is printed as the heading of its column, so the column is at least as wide: a
        // display width of 4 under "quantidade" becomes 10. Names are Windows-1252, so their size
        // in bytes is their number of characters.
        n.Width = std::max(FieldDisplayWidth(d, n.Name), static_cast<int>(n.Name.size()));
        r.push_back(n);
    }
    return r;
}

// All the checks come first and throw, so no partial text is ever returned. After them the bands
// are appended in turn to one string. Accept also calls this just for the checks.
std::string NewReportText(const TNewReportChoice& C) {
    if (C.Database.empty()) throw Exception(Tr("choose the data of the report first"));
    if (C.Query.empty() && C.Table.empty() && !IsFile(C.Kind)) throw Exception(Tr("choose a table or write a query"));
    // These pointers lead into C.Available, which stays unchanged here because C is const.
    std::vector<const TNewReportField*> fields;
    // The order of C.Fields sets the order of the columns. A name that the data lacks is passed
    // over, and so is the group field, which is printed in the group band instead; a choice of the
    // group field alone therefore fails the next check.
    for (const std::string& name : C.Fields)
        if (const TNewReportField* f = FieldOf(C, name); f && !SameText(name, C.Group)) fields.push_back(f);
    if (fields.empty()) throw Exception(Tr("choose at least one field to print"));
    const TNewReportField* group = C.Group.empty() ? nullptr : FieldOf(C, C.Group);
    if (!C.Group.empty() && !group) throw Exception(TrFormat("the data has no field '%1'", {Cp1252ToUtf8(C.Group)}));
    // The group and the totals are generic handlers named after their fields.
    std::vector<std::string> named = C.Totals;
    if (group) named.push_back(group->Name);
    // A total is checked here even when its field is not among those printed, so such a name can
    // still stop the report.
    for (const std::string& f : named)
        if (!HandlerName(f)) {
            // The name it could have: what is no letter, digit or _ made a _.
            std::string suggestion;
            // The name is Windows-1252, so an accented letter is one byte and gives one
            // underscore: "preço" suggests "pre_o", and "2nd" becomes "f2nd" below.
            for (char c : f)
                suggestion += static_cast<unsigned char>(c) < 128 && std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            if (suggestion.empty() || std::isdigit(static_cast<unsigned char>(suggestion[0]))) suggestion = "f" + suggestion;
            throw Exception(TrFormat("the field '%1' cannot be grouped by or totalled by its name: give it a name of "
                                     "letters, digits and _ in the query (... AS %2)",
                                     {Cp1252ToUtf8(f), suggestion}));
        }
    // The width that the header and footer lines add up to: 70 for the title and 10 for the date,
    // then 74 for the page label and 6 for its number.
    const int pageWidth = 80;
    // Persistent fields: an amount that is totalled prints with two decimals, its totals too.
    std::string persistent;
    for (const TNewReportField* f : fields)
        if (f->Fraction && Has(C.Totals, f->Name))
            persistent += "    object Dados" + NamePart(f->Name) + ": " + FractionFieldClass(f->Type) + "\n      FieldName = " +
                          FormString(Cp1252ToUtf8(f->Name)) + "\n      DisplayFormat = '#,##0.00'\n    end\n";
    std::string r = "object " + C.Name + ": TLinhagrafo\n  DataSet = Dados\n  PageWidth = " + std::to_string(pageWidth) + "\n";
    r += DataObjects(C, persistent);
    // The page header: the title, and the date at the right margin.
    const std::string title = C.Title.empty() ? std::string(Tr("Report")) : C.Title;
    r += "  object Cabecalho: TLNTextBand\n    BandType = btPageHeader\n";
    r += Line("LinhaTitulo", false,
              {Prop("Text", FormString(title)) + Prop("Width", std::to_string(pageWidth - 10)),
               Prop("Alignment", "taRightJustify") + Prop("DataType", "ctSysDate") + Prop("Width", "10")});
    r += "  end\n";
    // The column headers: each field's name over its column, numbers to the right.
    std::vector<std::string> heads, cells, sums, grand;
    // Stays true for one pass, so just the leftmost column can carry the captions of the total
    // lines.
    bool first = true;
    const std::string totalLabel = Tr("Total"), grandLabel = Tr("Grand total");
    for (const TNewReportField* f : fields) {
        // The first column, when it is not totalled, names the totals: as wide as their names.
        int columns = f->Width;
        // The captions are measured in Windows-1252 because in UTF-8 an accented letter of a
        // translation would count twice. With the English texts, a first column of 4 grows to the
        // 11 of "Grand total".
        if (first && !Has(C.Totals, f->Name))
            columns = std::max({columns, static_cast<int>(Utf8ToCp1252(totalLabel).size()),
                                static_cast<int>(Utf8ToCp1252(grandLabel).size())});
        // One width serves the heading, the detail cell and both total cells of a field, which
        // keeps them in line down the page.
        const std::string width = Prop("Width", std::to_string(columns));
        const std::string align = f->Number ? Prop("Alignment", "taRightJustify") : std::string();
        // Field names are Windows-1252 while FormString takes UTF-8, so they are converted on the
        // way in.
        heads.push_back(align + Prop("Text", FormString(Cp1252ToUtf8(f->Name))) + width);
        cells.push_back(align + Prop("DataSet", "Dados") + Prop("FieldName", FormString(Cp1252ToUtf8(f->Name))) + width);
        if (f->Number && Has(C.Totals, f->Name)) {
            // The handler's name is written without quotes, as Sum_ plus the field, which is why
            // HandlerName had to accept the field earlier. The same cell serves the group footer
            // and the summary.
            const std::string sum = align + Prop("DataSet", "Dados") + Prop("FieldName", FormString(Cp1252ToUtf8(f->Name))) +
                                    Prop("OnPrint", "Sum_" + f->Name) + width;
            sums.push_back(sum);
            grand.push_back(sum);
        } else {
            // The first column says what the line totals; the others stay blank.
            sums.push_back(Prop("DataType", "ctLabel") + Prop("Text", FormString(first ? totalLabel : std::string())) + width);
            // A blank cell still has the width of its column, or the sums after it would slide to
            // the left.
            grand.push_back(Prop("DataType", "ctLabel") + Prop("Text", FormString(first ? grandLabel : std::string())) + width);
        }
        first = false;
    }
    r += "  object Colunas: TLNTextBand\n    BandType = btColumnHeader\n" + Line("LinhaColunas", false, heads) + "  end\n";
    if (group) {
        // Detalhe and RodapeGrupo are named here but written further down. With a group set, one
        // of the two branches below must therefore always write a RodapeGrupo, even when nothing
        // is totalled.
        r += "  object Grupo: TLNGroupBand\n    DataBand = Detalhe\n    FooterBand = RodapeGrupo\n"
             "    OnEvaluateExpression = NewGroupOn_" + group->Name + "\n";
        // The group's value has a line to itself, so its width is free of the columns: at least 20
        // and at most the page. A field of 5 gets 20, and one of 120 gets 80.
        r += Line("LinhaGrupo", true,
                  {Prop("DataSet", "Dados") + Prop("FieldName", FormString(Cp1252ToUtf8(group->Name))) +
                   Prop("Width", std::to_string(std::min(pageWidth, std::max(group->Width, 20))))});
        r += "  end\n";
    }
    r += "  object Detalhe: TLNDetailBand\n    DataSet = Dados\n    HeaderBand = Colunas\n" + Line("LinhaDetalhe", true, cells) +
         "  end\n";
    // C.Totals being filled is not enough: a total counts when its field is printed and numeric.
    // Otherwise the footer and the summary would hold nothing but captions and blanks.
    const bool totals = !C.Totals.empty() &&
                        std::any_of(fields.begin(), fields.end(), [&](const TNewReportField* f) { return f->Number && Has(C.Totals, f->Name); });
    if (group && totals)
        r += "  object RodapeGrupo: TLNTextBand\n    BandType = btGroupFooter\n" + Line("LinhaTotalGrupo", true, sums) + "  end\n";
    else if (group)
        // A group without totals still closes with a blank line, so the groups stand apart.
        r += "  object RodapeGrupo: TLNTextBand\n    BandType = btGroupFooter\n" +
             Line("LinhaTotalGrupo", false, {Prop("Text", "''") + Prop("Width", "1")}) + "  end\n";
    // Does not depend on the group, so a plain list with totals ends with them too.
    if (totals) r += "  object Resumo: TLNTextBand\n    BandType = btSumary\n" + Line("LinhaTotalGeral", true, grand) + "  end\n";
    // The page footer: the page number at the right margin.
    r += "  object Rodape: TLNTextBand\n    BandType = btPageFooter\n";
    r += Line("LinhaRodape", false,
              {Prop("Alignment", "taRightJustify") + Prop("Text", FormString(Tr("Page"))) + Prop("Width", std::to_string(pageWidth - 6)),
               Prop("Alignment", "taRightJustify") + Prop("DataType", "ctRptPageNum") + Prop("Width", "6")});
    r += "  end\nend\n";
    return r;
}

// ---------------------------------------------------------------- the dialog

TNewReportWizard::TNewReportWizard(TNewReportChoice& Choice, QWidget* Parent)
    : QDialog(Parent), FChoice(Choice), FWorker(this) {
    // FChoice is a reference, so the choice must outlive the dialog. It is written while the
    // dialog is open, and what reading the fields or listing the tables put there stays even after
    // Cancel.
    setObjectName("NewReportWizard");
    setWindowTitle(Utf8(Tr("New report")));
    auto* lay = new QVBoxLayout(this);

    auto* dataBox = new QGroupBox(Utf8(Tr("1. The data")), this);
    auto* dataLay = new QFormLayout(dataBox);
    FKind = new QComboBox(dataBox);
    FKind->setObjectName("WzKind");
    for (int k = nrSQLite; k <= nrJSON; ++k) {
        FKind->addItem(Utf8(Tr(Kinds[k].Caption)), k);
        // An unavailable kind stays in the list but cannot be picked. The cast is checked because
        // an enabled flag for one entry is offered by the standard item model, not by every model
        // a combo box may have.
        if (!Available(static_cast<TNewReportKind>(k)))
            if (auto* model = qobject_cast<QStandardItemModel*>(FKind->model()))
                model->item(FKind->count() - 1)->setEnabled(false);
    }
    dataLay->addRow(Utf8(Tr("&Kind:")), FKind);
    auto* dbRow = new QHBoxLayout;
    FDatabase = new QLineEdit(dataBox);
    FDatabase->setObjectName("WzDatabase");
    auto* browse = new QPushButton(Utf8(Tr("&Browse...")), dataBox);
    browse->setObjectName("WzBrowse");
    dbRow->addWidget(FDatabase, 1);
    dbRow->addWidget(browse);
    auto* dbLabel = new QLabel(Utf8(Tr("&Database:")), dataBox);
    // The row's field is a layout, not a widget, so the form layout cannot tie the label's
    // shortcut to the edit by itself. The table row needs the same.
    dbLabel->setBuddy(FDatabase);
    dataLay->addRow(dbLabel, dbRow);
    auto* tableRow = new QHBoxLayout;
    FTable = new QComboBox(dataBox);
    FTable->setObjectName("WzTable");
    FTable->setEditable(true);
    auto* tables = new QPushButton(Utf8(Tr("&List tables")), dataBox);
    tables->setObjectName("WzListTables");
    tableRow->addWidget(FTable, 1);
    tableRow->addWidget(tables);
    auto* tableLabel = new QLabel(Utf8(Tr("&Table:")), dataBox);
    tableLabel->setBuddy(FTable);
    dataLay->addRow(tableLabel, tableRow);
    FQuery = new QPlainTextEdit(dataBox);
    FQuery->setObjectName("WzQuery");
    FQuery->setPlaceholderText(Utf8(Tr("or a query (SELECT ...), which then takes the table's place")));
    FQuery->setMaximumHeight(70);
    dataLay->addRow(Utf8(Tr("&Query:")), FQuery);
    auto* read = new QPushButton(Utf8(Tr("&Read the fields")), dataBox);
    read->setObjectName("WzReadFields");
    dataLay->addRow(QString(), read);
    lay->addWidget(dataBox);

    auto* layoutBox = new QGroupBox(Utf8(Tr("2. The fields, the group and the totals")), this);
    auto* layoutLay = new QHBoxLayout(layoutBox);
    auto* fieldsCol = new QVBoxLayout;
    fieldsCol->addWidget(new QLabel(Utf8(Tr("Fields printed:")), layoutBox));
    FFields = new QListWidget(layoutBox);
    FFields->setObjectName("WzFields");
    fieldsCol->addWidget(FFields, 1);
    layoutLay->addLayout(fieldsCol, 1);
    auto* rightCol = new QVBoxLayout;
    rightCol->addWidget(new QLabel(Utf8(Tr("Group the records by:")), layoutBox));
    FGroup = new QComboBox(layoutBox);
    FGroup->setObjectName("WzGroup");
    rightCol->addWidget(FGroup);
    rightCol->addWidget(new QLabel(Utf8(Tr("Totals (sums) of:")), layoutBox));
    FTotals = new QListWidget(layoutBox);
    FTotals->setObjectName("WzTotals");
    rightCol->addWidget(FTotals, 1);
    layoutLay->addLayout(rightCol, 1);
    lay->addWidget(layoutBox, 1);

    auto* titleRow = new QFormLayout;
    FTitle = new QLineEdit(this);
    FTitle->setObjectName("WzTitle");
    titleRow->addRow(Utf8(Tr("T&itle:")), FTitle);
    lay->addLayout(titleRow);
    FMessage = new QLabel(this);
    FMessage->setObjectName("WzMessage");
    FMessage->setWordWrap(true);
    FMessage->setStyleSheet("QLabel { color: #b00000; }");
    FMessage->hide();
    lay->addWidget(FMessage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* finish = new QPushButton(Utf8(Tr("&Finish")), this);
    finish->setObjectName("WzFinish");
    finish->setDefault(true);
    auto* cancel = new QPushButton(Utf8(Tr("Cancel")), this);
    cancel->setObjectName("WzCancel");
    buttons->addWidget(finish);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);

    // What the choice already holds (a wizard shown again keeps what was typed).
    FKind->setCurrentIndex(FKind->findData(static_cast<int>(FChoice.Kind)));
    FDatabase->setText(Utf8(FChoice.Database));
    FTable->setEditText(Utf8(FChoice.Table));
    FQuery->setPlainText(Utf8(FChoice.Query));
    FTitle->setText(Utf8(FChoice.Title));
    // Called before the group's signal is connected, so restoring the group here does not run the
    // handler that unchecks fields.
    ShowFields();

    connect(browse, &QPushButton::clicked, this, [this] {
        std::string f = Utf8Of(FDatabase->text());
        const auto kind = static_cast<TNewReportKind>(FKind->currentData().toInt());
        const char* filter = kind == nrCSV    ? TrMark("CSV files (*.csv)|*.csv|All (*)|*")
                             : kind == nrJSON ? TrMark("JSON files (*.json)|*.json|All (*)|*")
                                              : TrMark("SQLite databases (*.db *.sqlite *.sqlite3)|*.db;*.sqlite;*.sqlite3|All (*)|*");
        if (UI().OpenFile(Tr("Data of the report"), Tr(filter), f)) FDatabase->setText(Utf8(f));
    });
    connect(tables, &QPushButton::clicked, this, [this] { ListTables(); });
    connect(read, &QPushButton::clicked, this, [this] { ReadFields(); });
    // Two methods differ by one capital: Accept checks and stores the choice, and accept is Qt's
    // slot that closes the dialog as accepted. On failure the dialog stays open with the message.
    connect(finish, &QPushButton::clicked, this, [this] {
        if (Accept()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A group field is not a column of its own: it heads the group.
    connect(FGroup, &QComboBox::currentIndexChanged, this, [this] {
        // The entry for no group carries an empty string. Choosing another group later does not
        // check the earlier field again.
        const QString g = FGroup->currentData().toString();
        for (int i = 0; i < FFields->count(); ++i)
            if (FFields->item(i)->data(Qt::UserRole).toString() == g) FFields->item(i)->setCheckState(Qt::Unchecked);
    });
    resize(620, 640);
}

void TNewReportWizard::SetMessage(const std::string& Text) {
    FMessage->setText(Utf8(Text));
    FMessage->setVisible(!Text.empty());
}

// Rebuilds the three lists from FChoice, not from what is checked on screen. Each entry keeps its
// field name as data, and that is what Accept and the group handler read back.
void TNewReportWizard::ShowFields() {
    FFields->clear();
    FTotals->clear();
    FGroup->clear();
    FGroup->addItem(Utf8(Tr("(none: a list)")), QString());
    for (const TNewReportField& f : FChoice.Available) {
        const QString name = Cp1252ToQString(f.Name);
        auto* item = new QListWidgetItem(name, FFields);
        item->setData(Qt::UserRole, name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // An empty Fields means that nothing has been chosen yet, so every field starts checked.
        // Totals get no such default and start unchecked unless the choice names them.
        item->setCheckState(FChoice.Fields.empty() || Has(FChoice.Fields, f.Name) ? Qt::Checked : Qt::Unchecked);
        FGroup->addItem(name, name);
        if (f.Number) {
            auto* total = new QListWidgetItem(name, FTotals);
            total->setData(Qt::UserRole, name);
            total->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            total->setCheckState(Has(FChoice.Totals, f.Name) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // findData gives -1 when the group is not among the fields just read; max turns that into
    // entry 0, a plain list.
    if (!FChoice.Group.empty()) FGroup->setCurrentIndex(std::max(0, FGroup->findData(Cp1252ToQString(FChoice.Group))));
}

// The choice's data as typed now, for a look-up.
static void TakeData(TNewReportChoice& C, QComboBox* Kind, QLineEdit* Database, QComboBox* Table, QPlainTextEdit* Query) {
    // Takes the data part alone; the fields, group, totals and title are left for Accept. Trimming
    // makes a query of blanks count as empty, so the table is used.
    C.Kind = static_cast<TNewReportKind>(Kind->currentData().toInt());
    C.Database = Database->text().trimmed().toUtf8().toStdString();
    C.Table = Table->currentText().trimmed().toUtf8().toStdString();
    C.Query = Query->toPlainText().trimmed().toUtf8().toStdString();
}

void TNewReportWizard::ReadFields() {
    TakeData(FChoice, FKind, FDatabase, FTable, FQuery);
    // This return and the next come before any work starts and do not emit FieldsRead.
    if (FChoice.Database.empty()) {
        SetMessage(Tr("choose the data of the report first"));
        return;
    }
    // The disabled entry stops a person from picking such a kind, but the constructor can still
    // select one that the choice already held.
    if (!Available(FChoice.Kind)) {
        SetMessage(Tr("this build of the program has no datasets of that kind"));
        return;
    }
    // NewReportSql would sort by the group, and a group kept from earlier data may be no column of
    // the new table, which would fail the reading. It is put back at once so that ShowFields can
    // select it again.
    const std::string group = FChoice.Group;
    FChoice.Group.clear();  // the fields are read in the data's own order
    const std::string text = NewReportDataText(FChoice);
    FChoice.Group = group;
    SetMessage(Tr("Reading the fields..."));
    // The first callback works on the component made from the text, away from the GUI thread, and
    // touches no widget. Whatever concerns the dialog is in the closure it returns, which holds
    // its own copies of the fields and the error.
    FWorker.Run(
        text, {}, {},
        [this](std::unique_ptr<TComponent>& Copy, const std::atomic<bool>&) -> TFormWorker::TDone {
            std::vector<TNewReportField> fields;
            std::string error;
            try {
                fields = NewReportFields(*Copy);
            } catch (const std::exception& e) {
                error = e.what();
            }
            return [this, fields, error] {
                if (!error.empty()) {
                    // Kept besides being shown, so that Accept can repeat the real reason when
                    // there are still no fields.
                    FReadError = TrFormat("the fields cannot be read: %1", {Cp1252ToUtf8(error)});
                    SetMessage(FReadError);
                } else {
                    FReadError.clear();
                    FChoice.Available = fields;
                    // Cleared so that all the new fields start checked. Group and Totals are kept,
                    // and apply again where the new data has fields of the same names.
                    FChoice.Fields.clear();
                    ShowFields();
                    SetMessage({});
                }
                emit FieldsRead();
            };
        },
        [this](const std::string& Error) {
            // Failures that reach this callback end in the same message and signal as those caught
            // above, so a listener waits for FieldsRead alone.
            FReadError = TrFormat("the fields cannot be read: %1", {Cp1252ToUtf8(Error)});
            SetMessage(FReadError);
            emit FieldsRead();
        });
}

void TNewReportWizard::ListTables() {
    TakeData(FChoice, FKind, FDatabase, FTable, FQuery);
    // Both queries give one column of names. PostgreSQL's come as schema.table, the form that
    // TableName later splits at the dot; SQLite's internal sqlite_ tables are left out.
    const char* sql = FChoice.Kind == nrSQLite ? "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%' ORDER BY name"
                      : FChoice.Kind == nrPostgreSQL
                          ? "SELECT table_schema || '.' || table_name AS name FROM information_schema.tables WHERE table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY 1"
                          : nullptr;
    // A null sql marks a kind without a query for its tables, as ODBC and the files are. The
    // signal is sent here too, so that a listener is not left waiting.
    if (!sql || FChoice.Database.empty()) {
        SetMessage(Tr("type the table's name: this kind of data has no list of tables"));
        emit TablesListed();
        return;
    }
    // A choice of its own carries the listing query, so the query and table the person typed stay
    // as they are in FChoice.
    TNewReportChoice look;
    look.Kind = FChoice.Kind;
    look.Database = FChoice.Database;
    look.Query = sql;
    FWorker.Run(
        NewReportDataText(look), {}, {},
        [this](std::unique_ptr<TComponent>& Copy, const std::atomic<bool>& Stop) -> TFormWorker::TDone {
            std::vector<std::string> names;
            std::string error;
            try {
                auto* d = dynamic_cast<TDataSet*>(Copy->FindComponent("Dados"));
                TDesignTimeData open;
                open.Open(d);
                // Stop is tested at every record, so a long list can be cut short; the names
                // gathered until then are kept.
                for (; !d->Eof() && !Stop; d->Next()) names.push_back(d->Fields(0)->AsString());
            } catch (const std::exception& e) {
                error = e.what();
            }
            return [this, names, error] {
                // Clearing an editable combo box also wipes its text, so what was typed is saved
                // and put back. The first table is offered only when nothing had been typed.
                const QString typed = FTable->currentText();
                FTable->clear();
                for (const std::string& n : names) FTable->addItem(Cp1252ToQString(n));
                FTable->setEditText(typed.isEmpty() && !names.empty() ? Cp1252ToQString(names.front()) : typed);
                SetMessage(error.empty() ? std::string() : TrFormat("the tables cannot be listed: %1", {Cp1252ToUtf8(error)}));
                emit TablesListed();
            };
        },
        [this](const std::string& Error) {
            SetMessage(TrFormat("the tables cannot be listed: %1", {Cp1252ToUtf8(Error)}));
            emit TablesListed();
        });
}

// Stores the controls in the choice before checking anything, so the choice changes even when the
// result is false.
bool TNewReportWizard::Accept() {
    TakeData(FChoice, FKind, FDatabase, FTable, FQuery);
    FChoice.Title = Utf8Of(FTitle->text());
    FChoice.Fields.clear();
    for (int i = 0; i < FFields->count(); ++i)
        if (FFields->item(i)->checkState() == Qt::Checked)
            FChoice.Fields.push_back(QStringToCp1252(FFields->item(i)->data(Qt::UserRole).toString()));
    // The entry for no group gives an empty string here, which the text functions take as a plain
    // list.
    FChoice.Group = QStringToCp1252(FGroup->currentData().toString());
    FChoice.Totals.clear();
    for (int i = 0; i < FTotals->count(); ++i)
        if (FTotals->item(i)->checkState() == Qt::Checked)
            FChoice.Totals.push_back(QStringToCp1252(FTotals->item(i)->data(Qt::UserRole).toString()));
    // Tested before the trial build, because without fields that would ask for a field to print
    // when none can be checked yet.
    if (FChoice.Available.empty()) {
        SetMessage(FReadError.empty() ? std::string(Tr("read the fields of the data first")) : FReadError);
        return false;
    }
    try {
        // The text is thrown away: the call is made for its exceptions, so the dialog applies the
        // same rules as the report itself and needs no second copy of them.
        NewReportText(FChoice);
    } catch (const std::exception& e) {
        SetMessage(e.what());
        return false;
    }
    return true;
}

void RegisterNewReportWizard() {
    RegisterQtForm("TNewReportWizard", [](TComponent* Subject) -> TModalResult {
        auto* choice = dynamic_cast<TNewReportChoice*>(Subject);
        // Any other subject, null included, counts as a cancelled dialog, and no window is shown.
        if (!choice) return mrCancel;
        // The dialog lives for this call alone; its results remain in the caller's choice, which
        // it fills by reference.
        TNewReportWizard wizard(*choice, DialogParent());
        return wizard.exec() == QDialog::Accepted ? mrOk : mrCancel;
    });
}

}  // namespace linhagrafo
