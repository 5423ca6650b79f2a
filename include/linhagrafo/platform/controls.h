#pragma once
// The visual base: a component with bounds, a parent and child controls, painted on a canvas.
// A parent deletes the child controls it still holds when it is deleted.
#include <string>
#include <vector>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/graphics.h"

namespace linhagrafo {

enum TAlignment : int { taLeftJustify, taRightJustify, taCenter };

class LINHAGRAFO_EXPORT TControl : public TComponent {
    LG_DECLARE_CLASS(TControl)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
    void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
    void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
    void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }
    // Moves and resizes the control (pixels).
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    TControl* Parent() const { return FParent; }
    virtual void SetParent(TControl* AParent);
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }
    const std::vector<TControl*>& ControlList() const { return FControls; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& V) { FCaption = V; }
    TColor Color() const { return FColor; }
    void SetColor(TColor V) { FColor = V; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool V) { FVisible = V; }

    // Draws the control on Canvas, in the control's own coordinates.
    virtual void Paint(TCanvas& Canvas) { (void)Canvas; }
    // Asks for a repaint; counted, so tests see that a change repaints.
    void Invalidate() { ++FInvalidations; }
    int Invalidations() const { return FInvalidations; }

protected:
    // Sets the bounds without going through the virtual SetBounds.
    void UpdateBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void AttachTo(TControl* AParent);

private:
    TControl* FParent = nullptr;
    std::vector<TControl*> FControls;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    std::string FCaption;
    TColor FColor = clBtnFace;
    bool FVisible = true;
    int FInvalidations = 0;
};

}  // namespace linhagrafo
