#pragma once
// What the datasets over SQL databases (SQLite, PostgreSQL, ODBC) share, written once:
//
// - TSQLDataSet, the dataset of a statement: its life (open, close, refresh, a changed statement,
//   a moved master), its fields, and its records asked of a TSQLCursor. A backend's dataset class
//   (TSQLiteDataSet, TPGDataSet, TODBCDataSet) adds its Connection and makes its cursor; a cursor
//   that reads its result a block of rows at a time derives from TSQLBlockCursor, which keeps the
//   window of rows at hand and runs the statement again for an earlier record.
// - TSQLQueryPart and TSQLTablePart, the query and table components over a backend's dataset
//   class, with their published properties (DefineSQLQueryProperties, DefineSQLTableProperties).
#include "linhagrafo/config.h"
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

class TSQLDataSet;

// A column of a statement's result as its backend describes it.
struct LINHAGRAFO_EXPORT TSQLColumn {
    std::string Name;          // Windows-1252
    TFieldType Kind = ftString;
    int Size = 0;              // declared length of a text column, 0 when unbounded or unknown
};

// The statement of an SQL dataset as its backend runs it. The dataset makes it (NewCursor) for
// the text SelectSQL gives, runs it with the values of its parameters, again for a refresh or a
// master's move, and asks it for records by index from 0. Errors are EDatabaseError naming the
// dataset (Fail). The destructor ends what the statement holds on the server and never throws.
class LINHAGRAFO_EXPORT TSQLCursor {
public:
    explicit TSQLCursor(const TSQLDataSet& Owner) : FOwner(Owner) {}
    virtual ~TSQLCursor();
    TSQLCursor(const TSQLCursor&) = delete;
    TSQLCursor& operator=(const TSQLCursor&) = delete;

    // Runs the statement from its start with Values (by upper-cased parameter name; one without a
    // value is an error naming it) and describes the columns of its result.
    virtual void Run(const std::map<std::string, TFieldValue>& Values, std::vector<TSQLColumn>& Columns) = 0;
    // Whether record Index exists; reaches it when needed.
    virtual bool HasRecord(int Index) = 0;
    // The number of records, asked of the database when the rows have not all been read.
    virtual int RecordCount() = 0;
    // One value per column of record Index; a record that does not exist is "Record not found".
    virtual void GetRecord(int Index, std::vector<TFieldValue>& Values) = 0;
    // Ends the statement on the server now, where the destructor would end it quietly: a failure
    // here is an error of the dataset's Close.
    virtual void Close() {}

protected:
    const TSQLDataSet& Owner() const { return FOwner; }
    [[noreturn]] void Fail(const std::string& Message) const;

private:
    const TSQLDataSet& FOwner;
};

// A cursor that reads its result a block of rows at a time, forward only: rows [First, First +
// Rows) are at hand. An earlier record is reached by running the statement again from its start;
// the count, once every row was read or the database was asked, is Count.
class LINHAGRAFO_EXPORT TSQLBlockCursor : public TSQLCursor {
public:
    using TSQLCursor::TSQLCursor;

    bool HasRecord(int Index) final;
    int RecordCount() final;
    void GetRecord(int Index, std::vector<TFieldValue>& Values) final;

protected:
    // The backend's part. ReadBlock reads the block after the one at hand and returns its rows,
    // with Last set when no block comes after it (0 rows and Last at the end). Restart runs the
    // statement again from its start with the values it has. CountRows asks the database how many
    // rows the statement gives. ReadRow fills Values with row Row of the block at hand.
    virtual int ReadBlock(bool& Last) = 0;
    virtual void Restart() = 0;
    virtual int CountRows() = 0;
    virtual void ReadRow(int Row, std::vector<TFieldValue>& Values) = 0;

    // For Run: the statement stands before its first row, whose count is not known.
    void StartWindow();
    // Reads the next block (none after the last); false when it has no rows.
    bool NextBlock();

    int First = 0;
    int Rows = 0;
    bool Done = false;
    int Count = -1;

private:
    bool StepTo(int Index);
};

// The dataset of a statement (read-only: Edit/Insert/Append raise "Cannot modify a read-only
// dataset"). The query and table parts give the statement (SelectSQL) and its values
// (ParamValues); the backend's class gives the connection and the cursor.
class LINHAGRAFO_EXPORT TSQLDataSet : public TDataSet {
    LG_DECLARE_CLASS(TSQLDataSet)
public:
    explicit TSQLDataSet(TComponent* AOwner);
    ~TSQLDataSet() override;

protected:
    // The statement to run (Windows-1252 SQL, one statement, ":NAME" parameters) and the values of
    // its parameters by upper-cased name.
    virtual std::string SelectSQL() = 0;
    virtual void ParamValues(std::map<std::string, TFieldValue>& Values) = 0;

    // The backend's part: whether a connection is set, connecting it, and a new cursor for SQL
    // (the text of SelectSQL).
    virtual bool HasConnection() const = 0;
    virtual void Connect() = 0;
    virtual std::unique_ptr<TSQLCursor> NewCursor(const std::string& SQL) = 0;

    // The statement's cursor while open, or null.
    TSQLCursor* Cursor() const { return FCursor.get(); }
    // Closes the cursor and lets no handler run: the first thing a backend's destructor does,
    // while its connection is still there.
    void EndForDestruction() noexcept;

    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    int InternalRecordCount() const override;
    bool InternalHasRecord(int Index) const override;
    void InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Re-reads the records for the master's new current record.
    void MasterChanged();
    // The text of SelectSQL changed while open: the next read makes the cursor again.
    void StatementChanged();

    TMasterDataLink FMasterLink;

private:
    friend class TSQLCursor;
    void Fetch(bool DefineFields);
    // The cursor is a cache of the statement's position: moving it changes no record, so the
    // const calls that ask about records may move it.
    std::unique_ptr<TSQLCursor> FCursor;
};

// Link pointed at Value, Self's free notification moved from the old source to the new one.
LINHAGRAFO_EXPORT void LinkMasterSource(TComponent* Self, TMasterDataLink& Link, TDataSource* Value);
// Values of every field of Master's current record by upper-cased name, as a query's parameters
// take them (null when the master has no current record, a date of a date kind as its ISO text);
// names already in Values keep their value.
LINHAGRAFO_EXPORT void AddMasterParamValues(const TDataSet* Master, std::map<std::string, TFieldValue>& Values);
// "SELECT * FROM <table>" with " WHERE k = :K0 AND ..." for the key fields (quoted with Quote, the
// database's quote of identifiers), and their values in Values (K0, K1, ...) from the master's
// fields of those names.
LINHAGRAFO_EXPORT std::string KeyedSelectSQL(const std::string& QuotedTable, const std::vector<std::string>& Keys,
                                             char Quote = '"');
LINHAGRAFO_EXPORT void KeyParamValues(const TDataSet* Master, const std::vector<std::string>& Keys,
                    std::map<std::string, TFieldValue>& Values);
// The names of a field list such as "CustId;Year", blanks trimmed, empty names dropped.
LINHAGRAFO_EXPORT std::vector<std::string> SplitFieldList(const std::string& List);

// The ":NAME" parameters of a statement, upper-cased, each once, in the order they first come;
// a ':' inside quotes or comments, or of a "::" cast, is none (as the backends read it).
LINHAGRAFO_EXPORT std::vector<std::string> StatementParamNames(std::string_view SQL);

// The declared type of one parameter of a query, as forms store it:
//   Params = <
//     item
//       DataType = ftDate
//       Name = 'inicio'
//     end>
// A parameter that is not declared takes its value as text.
class LINHAGRAFO_EXPORT TQueryParam : public TCollectionItem {
    LG_DECLARE_CLASS(TQueryParam)
public:
    explicit TQueryParam(TCollection* Collection) : TCollectionItem(Collection) {}
    const std::string& Name() const { return FName; }
    void SetName(const std::string& V) { FName = V; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType V) { FDataType = V; }
    std::string GetDisplayName() const override { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

private:
    std::string FName;
    TFieldType FDataType = ftString;
};

// The value Text means for a parameter of type Type: integers and booleans ("true", "false", 1,
// 0) read strictly, numbers with '.' or the locale's decimal separator, dates and date-times as
// ISO 8601 (2026-01-31, 2026-01-31T10:20:30) or in the locale's short date form (31/01/2026),
// bound as their ISO text, the form every database reads; any other type as the text itself.
// Text is Windows-1252. Raises EConvertError naming Name and the form expected.
LINHAGRAFO_EXPORT TFieldValue ParamValueOfText(const std::string& Name, TFieldType Type, const std::string& Text);

// What every query says of its parameters, whatever its backend: the designer and the tool list
// and set a form's parameters through it.
class LINHAGRAFO_EXPORT TQueryParamsAccess {
public:
    virtual ~TQueryParamsAccess() = default;
    // The ":NAME" parameters of the statement, upper-cased (StatementParamNames).
    virtual std::vector<std::string> ParamNames() const = 0;
    // Those that no field of the (open) master gives.
    virtual std::vector<std::string> FreeParamNames() const = 0;
    // The declared type of parameter Name (letter case ignored); ftString when not declared.
    virtual TFieldType DeclaredParamType(const std::string& Name) const = 0;
    virtual void SetParamValue(const std::string& Name, const TFieldValue& Value) = 0;
    // The value given to Name; false when none was.
    virtual bool GetParamValue(const std::string& Name, TFieldValue& Value) const = 0;
};

// ---- the parameters of a form: what the tool's --param and the designer list and set

// One parameter that queries of a form name and no master field gives.
struct LINHAGRAFO_EXPORT TFormParam {
    std::string Name;                // upper-cased, as the queries bind it
    TFieldType Type = ftString;      // as the first query naming it declares it
    std::vector<TDataSet*> Queries;  // every query of the form that names it
    bool HasValue = false;           // every one of them has a value for it
    TFieldValue Value;               // the value of the first that has one
};
// The parameters of every query of Form (Form itself and every component it owns), in the order
// the queries and their statements name them. A master's fields are known only once it is open:
// before, a parameter that a master field will give is listed too.
LINHAGRAFO_EXPORT std::vector<TFormParam> FormParams(const TComponent& Form);
// Gives parameter Name (letter case ignored) of every query of Form that names it the value Text
// (Windows-1252) means in the type that query declares (ParamValueOfText); it takes effect when
// the query next opens. Raises EConvertError for a text that is no such value, and
// EDatabaseError when no query of Form names the parameter.
LINHAGRAFO_EXPORT void SetFormParam(TComponent& Form, const std::string& Name, const std::string& Text);
// The parameters of Query (a query over any backend; none for another dataset) that neither a
// field of its open master nor a value gives: a query that cannot open for want of them.
LINHAGRAFO_EXPORT std::vector<std::string> MissingParams(const TDataSet& Query);

// A query. Published: Connection, SQL (the statement, Windows-1252), DataSource (the master: a
// parameter ":NAME" takes the value of the master's current field NAME, letter case ignored, and
// the query runs again when the master moves), Active. Parameters that are not master fields are
// set with SetParamValue; values set there win over the master's.
template <class TBackend>
class TSQLQueryPart : public TBackend, public TQueryParamsAccess {
public:
    explicit TSQLQueryPart(TComponent* AOwner)
        : TBackend(AOwner),
          FParamDefs(TQueryParam::StaticClassInfo(), [](TCollection* c) { return new TQueryParam(c); }) {
        FSQL.OnChange = [this](TStringList*) {
            if (this->HasState(csLoading)) return;
            this->Close();
            this->StatementChanged();
        };
    }

    // Changing the text closes the query.
    TStringList& SQL() { return FSQL; }
    const TStringList& SQL() const { return FSQL; }
    TDataSource* DataSource() const { return this->FMasterLink.DataSource(); }
    void SetDataSource(TDataSource* Value) { LinkMasterSource(this, this->FMasterLink, Value); }
    TDataSource* MasterDataSource() const override { return DataSource(); }

    // A value for parameter Name (without its prefix); takes effect at the next open or refresh.
    void SetParamValue(const std::string& Name, const TFieldValue& Value) override { FParams[UpperCase(Name)] = Value; }
    void ClearParamValues() { FParams.clear(); }
    bool GetParamValue(const std::string& Name, TFieldValue& Value) const override {
        auto it = FParams.find(UpperCase(Name));
        if (it == FParams.end()) return false;
        Value = it->second;
        return true;
    }
    // The declared parameter types (published Params).
    TCollection& Params() { return FParamDefs; }
    TFieldType DeclaredParamType(const std::string& Name) const override {
        for (int i = 0; i < FParamDefs.Count(); ++i)
            if (auto* p = dynamic_cast<const TQueryParam*>(FParamDefs.Items(i)); p && SameText(p->Name(), Name))
                return p->DataType();
        return ftString;
    }
    std::vector<std::string> ParamNames() const override { return StatementParamNames(FSQL.Text()); }
    std::vector<std::string> FreeParamNames() const override {
        std::vector<std::string> names;
        const TDataSet* master = this->FMasterLink.DataSet();
        for (std::string& n : StatementParamNames(FSQL.Text()))
            if (!master || !master->FindField(n)) names.push_back(std::move(n));
        return names;
    }

protected:
    std::string SelectSQL() override { return FSQL.Text(); }
    void ParamValues(std::map<std::string, TFieldValue>& Values) override {
        Values = FParams;
        AddMasterParamValues(this->FMasterLink.DataSet(), Values);
    }

private:
    TStringList FSQL;
    std::map<std::string, TFieldValue> FParams;  // by upper-cased name
    TCollection FParamDefs;
};

// A whole table. Published: Connection, TableName (checked against the database's catalogue,
// letter case ignored, and read by its own name, quoted: QuotedTableName, the backend's),
// MasterSource and MasterFields ("A;B": fields of these names in this table and in the master,
// compared for equality; the table shows the rows of the master's current record and follows it),
// Active. Rows come in the order the database gives them.
template <class TBackend>
class TSQLTablePart : public TBackend {
public:
    explicit TSQLTablePart(TComponent* AOwner) : TBackend(AOwner) {}

    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value) {
        if (Value == FTableName) return;
        this->Close();
        this->StatementChanged();
        FTableName = Value;
    }
    TDataSource* MasterSource() const { return this->FMasterLink.DataSource(); }
    void SetMasterSource(TDataSource* Value) { LinkMasterSource(this, this->FMasterLink, Value); }
    const std::string& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const std::string& Value) {
        if (Value == FMasterFields) return;
        FMasterFields = Value;
        this->StatementChanged();  // the keys are part of the statement's text
        this->MasterChanged();
    }
    TDataSource* MasterDataSource() const override { return MasterSource(); }

protected:
    // The table of TableName as the catalogue has it, quoted as an identifier; a name that is no
    // table is an EDatabaseError naming it. Called with a Connection and a TableName.
    virtual std::string QuotedTableName() = 0;
    // The quote of identifiers of the database (asked after QuotedTableName): '"' as the
    // standard has it; a backend whose databases differ (MariaDB's '`') says so.
    virtual char IdentifierQuote() const { return '"'; }

    std::string SelectSQL() override {
        if (FTableName.empty()) this->DatabaseError(Tr("No TableName"));
        if (!this->Connection()) this->DatabaseError(Tr("No Connection"));
        const std::string table = QuotedTableName();
        return KeyedSelectSQL(table, KeyFields(), IdentifierQuote());
    }
    void ParamValues(std::map<std::string, TFieldValue>& Values) override {
        KeyParamValues(this->FMasterLink.DataSet(), KeyFields(), Values);
    }

private:
    std::vector<std::string> KeyFields() const {
        return MasterSource() ? SplitFieldList(FMasterFields) : std::vector<std::string>{};
    }
    std::string FTableName;
    std::string FMasterFields;
};

// The published properties of a backend's query (SQL, DataSource, Params) and table (TableName,
// MasterSource, MasterFields), for its class table.
template <class TQuery>
void DefineSQLQueryProperties(TClassBuilder<TQuery>& B) {
    B.Strings("SQL", [](TQuery& Q) -> TStringList& { return Q.SQL(); });
    B.template Reference<TDataSource>("DataSource", &TQuery::DataSource, &TQuery::SetDataSource);
    B.Collection("Params", TQueryParam::StaticClassInfo(), [](TQuery& Q) -> TCollection& { return Q.Params(); });
}
template <class TTable>
void DefineSQLTableProperties(TClassBuilder<TTable>& B) {
    B.String("TableName", &TTable::TableName, &TTable::SetTableName).DefaultText("");
    B.template Reference<TDataSource>("MasterSource", &TTable::MasterSource, &TTable::SetMasterSource);
    B.String("MasterFields", &TTable::MasterFields, &TTable::SetMasterFields).DefaultText("");
}

}  // namespace linhagrafo
