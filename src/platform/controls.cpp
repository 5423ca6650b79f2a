/*
 * Implements the visual component: its bounds, its parent and the list of children that parent
 * keeps. FParent and the parent's FControls mirror each other, so AttachTo and the destructor
 * change both sides together. A control deletes the children it holds, whoever owns them.
 */
#include "linhagrafo/platform/controls.h"

#include <algorithm>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

LG_DEFINE_CLASS(TControl, TComponent, [](auto& c) {
    c.Integer("Left", &TControl::Left, &TControl::SetLeft);
    c.Integer("Top", &TControl::Top, &TControl::SetTop);
    c.Integer("Width", &TControl::Width, &TControl::SetWidth);
    c.Integer("Height", &TControl::Height, &TControl::SetHeight);
})

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    // Set before the children go; the call in ~TComponent then returns at once.
    Destroying();
    while (!FControls.empty()) delete FControls.back();
    // Off its parent's list, without AttachTo's check for a cycle, which cannot be one here.
    if (FParent) {
        auto& v = FParent->FControls;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        FParent = nullptr;
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) { UpdateBounds(ALeft, ATop, AWidth, AHeight); }

void TControl::UpdateBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Unchanged bounds cause no Invalidate.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
}

void TControl::SetParent(TControl* AParent) { AttachTo(AParent); }

void TControl::AttachTo(TControl* AParent) {
    if (AParent == FParent) return;
    // Climbs from the new parent to the top before anything changes, so a refused parent leaves
    // both lists intact.
    for (TControl* p = AParent; p; p = p->FParent)
        if (p == this) throw Exception(Tr("A control cannot be its own parent"));
    if (FParent) {
        auto& v = FParent->FControls;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    FParent = AParent;
    if (FParent) FParent->FControls.push_back(this);
}

}  // namespace linhagrafo
