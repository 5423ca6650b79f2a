#include "linhagrafo/data/memory_dataset.h"

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

LG_DEFINE_CLASS(TGeneratedDataSet, TDataSet, LG_NO_PROPS)

TGeneratedDataSet::TGeneratedDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

void TGeneratedDataSet::AddFieldDef(const std::string& Name, TFieldType Type, int Size) {
    if (Active()) DatabaseError(Tr("Cannot change the fields of an open dataset"));
    DefineField(Name, Type, Size);
    FDefs.push_back({Name, Type, Size});
}

void TGeneratedDataSet::ClearFieldDefs() {
    if (Active()) DatabaseError(Tr("Cannot change the fields of an open dataset"));
    ClearFields();
    FDefs.clear();
}

void TGeneratedDataSet::SetRowCount(int Value) {
    if (Value < 0) DatabaseError(TrFormat("Row count %1 is negative", {IntToStr(Value)}));
    FRowCount = Value;
    if (Active()) ResyncAfterChange();
}

void TGeneratedDataSet::InternalOpen() {}

void TGeneratedDataSet::InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const {
    // Values arrive as one null per field (LoadCurrent), which is what the generator is promised,
    // unless it said it sets them all (SetGeneratorSetsEveryValue).
    if (Values.size() != FDefs.size()) Values.assign(FDefs.size(), TFieldValue{});
    if (FGenerator) FGenerator(Index, Values);
    if (Values.size() != FDefs.size()) Values.resize(FDefs.size());  // a generator that changed the count
}

}  // namespace linhagrafo
