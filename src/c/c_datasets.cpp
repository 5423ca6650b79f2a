#include "c_datasets.h"

#include <limits>

#include "linhagrafo/config.h"

namespace lg_capi {

using namespace linhagrafo;

TStreamDataSet::TStreamDataSet(TComponent* Owner, std::vector<std::string> Names, std::vector<TFieldType> Types, TNext Next)
    : TDataSet(Owner), FNames(std::move(Names)), FTypes(std::move(Types)), FNext(std::move(Next)) {}

void TStreamDataSet::DefineFields() {
    for (size_t i = 0; i < FNames.size(); ++i) DefineField(FNames[i], FTypes[i]);
}

// Every run reads the records from the first.
void TStreamDataSet::InternalOpen() { Restart(); }

void TStreamDataSet::InternalClose() {}

void TStreamDataSet::Restart() const {
    // While the first record is still kept nothing was lost: the records go on from there (a
    // dataset opened again before the run, or a run of a few records read a second time).
    if (!FKept.empty() && FKept.front().first == 0) return;
    FKept.clear();
    FPulled = 0;
    FTotal = -1;
}

bool TStreamDataSet::Pull() const {
    std::vector<TFieldValue> values(FNames.size());
    if (!FNext(const_cast<TStreamDataSet&>(*this), FPulled, values)) {
        FTotal = FPulled;
        return false;
    }
    if (FPulled == 0) FFirst = values;
    FKept.emplace_back(FPulled, std::move(values));
    if (FKept.size() > KeptRecords) FKept.pop_front();
    ++FPulled;
    return true;
}

bool TStreamDataSet::Reach(int64_t Index) const {
    if (Index < 0 || (FTotal >= 0 && Index >= FTotal)) return false;
    if (!FKept.empty() && Index >= FKept.front().first && Index < FPulled) return true;
    if (Index < FPulled) Restart();  // behind the records kept: from the first again
    while (FPulled <= Index)
        if (!Pull()) return false;
    return true;
}

// A record once pulled exists (an emptiness check asks for the first one): only reading it
// again goes back for it.
bool TStreamDataSet::InternalHasRecord(int Index) const {
    return (Index >= 0 && Index < FPulled) || (Index == 0 && FFirst) || Reach(Index);
}

int TStreamDataSet::InternalRecordCount() const {
    while (FTotal < 0) Pull();
    if (FTotal > std::numeric_limits<int>::max()) DatabaseError(Name() + ": more records than a dataset can count");
    return static_cast<int>(FTotal);
}

void TStreamDataSet::InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const {
    // The first record is kept apart: a run goes back to it when it ends (the position it started
    // from), which must not read every record again.
    if (Index == 0 && FFirst && (FKept.empty() || FKept.front().first != 0)) {
        Values = *FFirst;
        return;
    }
    if (!Reach(Index)) DatabaseError(Name() + ": record " + std::to_string(Index + 1) + " not found");
    for (const auto& [index, values] : FKept)
        if (index == Index) {
            Values = values;
            return;
        }
}

}  // namespace lg_capi
