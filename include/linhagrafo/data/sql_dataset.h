#pragma once
// What the query and table components over SQL databases (SQLite, PostgreSQL, ODBC) share: the
// published properties and their behaviour, written once over a backend's dataset class. A
// backend's dataset class (TSQLiteDataSet, TPGDataSet, TODBCDataSet) runs the statement that
// SelectSQL gives with the values ParamValues gives; it has the master link FMasterLink, and
// StatementChanged and MasterChanged for a changed statement and a moved master.
#include "linhagrafo/config.h"
#include <map>
#include <string>
#include <vector>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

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

// A query. Published: Connection, SQL (the statement, Windows-1252), DataSource (the master: a
// parameter ":NAME" takes the value of the master's current field NAME, letter case ignored, and
// the query runs again when the master moves), Active. Parameters that are not master fields are
// set with SetParamValue; values set there win over the master's.
template <class TBackend>
class TSQLQueryPart : public TBackend {
public:
    explicit TSQLQueryPart(TComponent* AOwner) : TBackend(AOwner) {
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
    void SetParamValue(const std::string& Name, const TFieldValue& Value) { FParams[UpperCase(Name)] = Value; }
    void ClearParamValues() { FParams.clear(); }

protected:
    std::string SelectSQL() override { return FSQL.Text(); }
    void ParamValues(std::map<std::string, TFieldValue>& Values) override {
        Values = FParams;
        AddMasterParamValues(this->FMasterLink.DataSet(), Values);
    }

private:
    TStringList FSQL;
    std::map<std::string, TFieldValue> FParams;  // by upper-cased name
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

}  // namespace linhagrafo
