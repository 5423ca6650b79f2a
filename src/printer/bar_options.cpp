/*
 * Publishes the two progress settings as form properties and copies them between objects; AssignTo
 * hands the work to the destination's Assign, so the fields are copied in one place.
 */
#include "linhagrafo/printer/bar_options.h"

#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

LG_DEFINE_CLASS(TLNBarOptions, TPersistent, [](auto& c) {
    // No defaults given: both values are always written to forms.
    c.Boolean("ShowProgress", &TLNBarOptions::ShowProgress, &TLNBarOptions::SetShowProgress);
    // The property travels as an int, checked before the cast: an unknown number from a form
    // leaves the current type standing.
    c.template Enumeration<int>(
        "ProgressType", LNProgressTypeInfo(), [](const TLNBarOptions& o) { return static_cast<int>(o.ProgressType()); },
        [](TLNBarOptions& o, int v) { if (v == ptNormal || v == ptChiq) o.SetProgressType(static_cast<TLNProgressType>(v)); });
})

void TLNBarOptions::SetProgressType(TLNProgressType Value) {
    if (Value == ptNormal || Value == ptChiq) FProgressType = Value;
}

void TLNBarOptions::Assign(const TPersistent* Source) {
    if (const auto* o = dynamic_cast<const TLNBarOptions*>(Source)) {
        FShowProgress = o->FShowProgress;
        FProgressType = o->FProgressType;
        return;
    }
    // Null or another class fails the cast and is left to the base class.
    TPersistent::Assign(Source);
}

void TLNBarOptions::AssignTo(TPersistent* Dest) const {
    if (auto* o = dynamic_cast<TLNBarOptions*>(Dest)) {
        o->Assign(this);
        return;
    }
    TPersistent::AssignTo(Dest);
}

}  // namespace linhagrafo
