#pragma once
// A report's progress-window choice: whether the window shows during a run and in which look.
#include "linhagrafo/core/types.h"
#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT TLNBarOptions : public TPersistent {
    LG_DECLARE_CLASS(TLNBarOptions)
public:
    TLNBarOptions() = default;

    bool ShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool Value) { FShowProgress = Value; }
    TLNProgressType ProgressType() const { return FProgressType; }
    // A value outside the enumeration is ignored.
    void SetProgressType(TLNProgressType Value);

    // From another TLNBarOptions: copies both values. Any other source raises EConvertError.
    void Assign(const TPersistent* Source) override;
    // To another TLNBarOptions: Dest->Assign(this). Any other destination raises EConvertError.
    void AssignTo(TPersistent* Dest) const override;

private:
    bool FShowProgress = false;
    TLNProgressType FProgressType = ptNormal;
};

}  // namespace linhagrafo
