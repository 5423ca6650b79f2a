#pragma once
// Bands: the horizontal strips of a report, each printing its lines at the moment its type says.
#include "linhagrafo/config.h"
#include <string>
#include <vector>

#include "linhagrafo/core/types.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/report/sheet.h"

namespace linhagrafo {

class TLinhagrafo;
class TLNCustomPrintable;

class LINHAGRAFO_EXPORT TLNCustomBand : public TLNCustomSheet {
    LG_DECLARE_CLASS(TLNCustomBand)
public:
    explicit TLNCustomBand(TComponent* AOwner);
    ~TLNCustomBand() override;

    // ---- published ----
    bool ForceNewPage() const { return FForceNewPage; }
    void SetForceNewPage(bool V) { FForceNewPage = V; }
    // Kept apart from ForceNewPage: setting the mode does not switch the forced page on.
    TLNForcePageMode ForcePageMode() const { return FForcePageMode; }
    void SetForcePageMode(TLNForcePageMode V) { FForcePageMode = V; }
    int BandOrder() const { return FBandOrder; }
    void SetBandOrder(int N);
    TLNBandType BandType() const { return FBandType; }
    // Virtual so that the child band's rule also holds for calls made through a base pointer.
    // During a base constructor the call would not yet reach that override.
    virtual void SetBandType(TLNBandType T);
    bool EachPage() const { return FEachPage; }
    void SetEachPage(bool V);
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* D);
    TLNCustomBand* ChildBand() const { return FChildBand; }
    void SetChildBand(TLNCustomBand* B);
    TLNCustomBand* FooterBand() const { return FFooterBand; }
    void SetFooterBand(TLNCustomBand* B);
    TLNCustomBand* HeaderBand() const { return FHeaderBand; }
    void SetHeaderBand(TLNCustomBand* B);
    TLNCustomBand* MasterBand() const { return FMasterBand; }
    void SetMasterBand(TLNCustomBand* B);
    TLNCustomBand* GroupBand() const { return FGroupBand; }
    // Goes through Link instead of assigning the field, as a direct assignment would skip whatever
    // Link does with the old and new band.
    void SetGroupBand(TLNCustomBand* B) { Link(FGroupBand, B); }

    // PrintWhenFilled_<FIELD> handlers bind here, so this event can keep the whole band from
    // printing.
    TLNBeforePrintEvent BeforePrint;
    TNotifyEvent AfterPrint;
    TLNNeedDataEvent OnGetData;
    // NewGroupOn_<FIELD> handlers bind here: with field values 7, 7, 9, the step from 7 to 9
    // starts a new group.
    TLNEvaluateExpressionEvent OnEvaluateExpression;

    // ---- run ----
    virtual void PrintData();
    void PrintByDataSet();
    void Prepare();
    int NeedLines() const;
    bool MoreData() const { return FHasData; }
    bool EvaluateExpression();
    void UpdateERControls();
    TLinhagrafo* ParentReport();
    TLinhagrafo* Report() const { return FReport; }
    const std::vector<TLNCustomPrintable*>& CompoList() const { return FPrintables; }
    TDataSet* GetDataSet() const;
    void SetListOrder(int N) { FBandOrder = N; }
    void SetSubDetail(TLNCustomBand* Old, TLNCustomBand* New);
    const std::vector<TLNCustomBand*>& SubDetails() const { return FSubDetails; }
    int PrintCount() const { return FPrintCount; }
    bool GroupStarted() const { return FGroupStarted; }
    // A group band: true while its OnEvaluateExpression is asked at the end of its data band's
    // records (the group closes then, whatever the handler answers; a handler that keeps the last
    // value forgets it, so the next records start a group of their own).
    bool GroupClosing() const { return FGroupClosing; }
    // A group band: how many groups it has begun in this run, the current one included (0 before
    // the first). A group's header and footer both print while this names that group.
    int GroupNumber() const { return FGroupNumber; }
    // A group band nested in another (its outer group band is GroupBand, and it is the outer one's
    // DataBand): the data band whose records both group, found through the chain.
    TLNCustomBand* GroupedDataBand() const;
    // A group band whose DataBand is another group band: that inner group band; else null.
    TLNCustomBand* InnerGroup() const;
    // A group band whose data band's records have ended (at the end of each master record's
    // details, and at the end of the report): its group and every group around it close, inner
    // footers first, whatever the handlers answer.
    void GroupRecordsEnded();

    // ---- design surface ----
    void SetParent(TControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetBandHeight(int H);
    // Places the band (the report's layout); the only way to move or widen it.
    void SetAligningBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void AddPrintable(TLNCustomPrintable* P);
    void RemovePrintable(TLNCustomPrintable* P);
    void AlignPrintables();
    void ChangePrintablePos(TLNCustomPrintable* P, int From, int To);
    int GetNextItemTop() const;
    void Paint(TCanvas& Canvas) override;
    // Hands out the member itself, so changes made through it pass no setter of the band.
    TFont& Font() { return FFont; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Applies the band type and its EachPage rule.
    void StoreBandType(TLNBandType T);
    void Link(TLNCustomBand*& Field, TLNCustomBand* Value);
    void ForcedBreak();
    void PrintLines();
    bool IsDetail() const;
    bool IsSubDetail() const;
    bool IsGroup() const;
    // Ends the open group of this group band: the groups nested in it first, then its own footer.
    // The next record begins a new group.
    void EndGroup();
    // The band's own lines, once: PrintCount, the forced page break, the lines, AfterPrint.
    void PrintOwnLines();

private:
    TLinhagrafo* FReport = nullptr;
    TLNBandType FBandType = btTitle;
    TLNCustomBand* FMasterBand = nullptr;
    std::vector<TLNCustomBand*> FSubDetails;
    TLNCustomBand* FHeaderBand = nullptr;
    TLNCustomBand* FFooterBand = nullptr;
    TLNCustomBand* FGroupBand = nullptr;
    TLNCustomBand* FChildBand = nullptr;
    bool FHasData = false;
    std::vector<TLNCustomPrintable*> FPrintables;
    bool FEachPage = false;
    int FBandOrder = -1;
    TDataSet* FDataSet = nullptr;
    bool FAligning = false;
    bool FGroupStarted = false;
    bool FGroupClosing = false;
    bool FNewGroupDue = false;  // the group closed (its records ended, or an outer group changed)
    int FGroupNumber = 0;
    bool FForceNewPage = false;
    TLNForcePageMode FForcePageMode = fpAfterFirstPrint;
    bool FBusy = false;
    int FPrintCount = 0;
    TFont FFont;
};

class LINHAGRAFO_EXPORT TLNTextBand : public TLNCustomBand {
    LG_DECLARE_CLASS(TLNTextBand)
public:
    explicit TLNTextBand(TComponent* AOwner);
};

class LINHAGRAFO_EXPORT TLNDetailBand : public TLNCustomBand {
    LG_DECLARE_CLASS(TLNDetailBand)
public:
    explicit TLNDetailBand(TComponent* AOwner);
};

class LINHAGRAFO_EXPORT TLNSubDetailBand : public TLNCustomBand {
    LG_DECLARE_CLASS(TLNSubDetailBand)
public:
    explicit TLNSubDetailBand(TComponent* AOwner);
};

class LINHAGRAFO_EXPORT TLNChildBand : public TLNCustomBand {
    LG_DECLARE_CLASS(TLNChildBand)
public:
    explicit TLNChildBand(TComponent* AOwner);
    // A child band stays a child band whatever is written.
    void SetBandType(TLNBandType T) override;
};

class LINHAGRAFO_EXPORT TLNGroupBand : public TLNCustomBand {
    LG_DECLARE_CLASS(TLNGroupBand)
public:
    explicit TLNGroupBand(TComponent* AOwner);
    // Null until one is set; NewGroupOn_ handlers then look to the group's own dataset, and after
    // it to the report's.
    TLNCustomBand* DataBand() const { return FDataBand; }
    void SetDataBand(TLNCustomBand* B);

protected:
    // FDataBand is private to this class, so the base's Notification cannot clear it and the group
    // needs its own.
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TLNCustomBand* FDataBand = nullptr;
};

}  // namespace linhagrafo
