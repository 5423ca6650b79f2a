#pragma once
// The datasets of the C interface: records the program pushes (held) or streams (pulled as the run
// reaches them, never held), put in the place of a dataset of the form.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/platform/exceptions.h"

namespace lg_capi {

using linhagrafo::TFieldType;
using linhagrafo::TFieldValue;

// A name the form does not have (LG_NOT_FOUND), an argument out of range (LG_INVALID_ARGUMENT is
// for null pointers; these are the library's refusals, LG_ERROR).
struct LINHAGRAFO_EXPORT TNotFound : linhagrafo::Exception {
    using Exception::Exception;
};
struct LINHAGRAFO_EXPORT TInvalid : linhagrafo::Exception {
    using Exception::Exception;
};

// Records the program appended; the field definitions stay readable for the program's calls.
class LINHAGRAFO_EXPORT TProgramDataSet : public linhagrafo::TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;
    void AddFieldDef(const std::string& Name, TFieldType Type) {
        TMemDataSet::AddFieldDef(Name, Type);
        FNames.push_back(Name);
        FTypes.push_back(Type);
    }
    const std::vector<std::string>& DefNames() const { return FNames; }
    const std::vector<TFieldType>& DefTypes() const { return FTypes; }

private:
    std::vector<std::string> FNames;
    std::vector<TFieldType> FTypes;
};

// Records pulled from the program: Next fills record Index (from 0, asked in order) and returns
// false when there is none. Only a few records around the current one are kept; a move back past
// them, or a count, reads the records again from the first (Next is asked for record 0 again).
class LINHAGRAFO_EXPORT TStreamDataSet : public linhagrafo::TDataSet {
public:
    using TNext = std::function<bool(TStreamDataSet& Self, int64_t Index, std::vector<TFieldValue>& Values)>;
    TStreamDataSet(linhagrafo::TComponent* Owner, std::vector<std::string> Names, std::vector<TFieldType> Types, TNext Next);

    const std::vector<std::string>& DefNames() const { return FNames; }
    const std::vector<TFieldType>& DefTypes() const { return FTypes; }
    // Defines the fields, once the persistent fields that apply to them have joined.
    void DefineFields();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    bool InternalHasRecord(int Index) const override;
    void InternalGetRecord(int Index, std::vector<TFieldValue>& Values) const override;

private:
    // Whether record Index exists, pulling up to it (from the first again when it lies behind).
    bool Reach(int64_t Index) const;
    void Restart() const;
    bool Pull() const;

    std::vector<std::string> FNames;
    std::vector<TFieldType> FTypes;
    TNext FNext;
    static constexpr size_t KeptRecords = 4;
    mutable std::deque<std::pair<int64_t, std::vector<TFieldValue>>> FKept;
    mutable std::optional<std::vector<TFieldValue>> FFirst;
    mutable int64_t FPulled = 0;  // records pulled since the first
    mutable int64_t FTotal = -1;  // known once Next said there are no more
};

}  // namespace lg_capi
