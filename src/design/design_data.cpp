/*
 * Opens datasets for the length of a design-time look-up and puts everything back on destruction.
 * Open records each dataset and connection it touches, and the destructor walks those records
 * backwards. Properties are found by name and checked for kind, so an object lacking one is simply
 * passed over.
 */
#include "linhagrafo/design/design_data.h"

#include <algorithm>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

namespace {

// The published reference Prop of Obj, when it is one.
TPersistent* Reference(const TPersistent* Obj, const char* Prop) {
    if (!Obj) return nullptr;
    const TPropInfo* p = Obj->ClassInfo().FindProp(Prop);
    return p && p->Kind == TPropKind::Reference ? p->GetObj(Obj) : nullptr;
}

const TPropInfo* ConnectedProp(const TPersistent* Connection) {
    const TPropInfo* p = Connection ? Connection->ClassInfo().FindProp("Connected") : nullptr;
    return p && p->Kind == TPropKind::Boolean ? p : nullptr;
}

}  // namespace

void TDesignTimeData::Open(TDataSet* Data) {
    if (!Data || Data->Active() || std::find(FOpened.begin(), FOpened.end(), Data) != FOpened.end()) return;
    // The master opens first, found through the dataset's data source; a null master ends the
    // recursion.
    Open(dynamic_cast<TDataSet*>(Reference(Reference(Data, "DataSource"), "DataSet")));
    if (TPersistent* c = Reference(Data, "Connection")) {
        const bool known = std::any_of(FConnections.begin(), FConnections.end(),
                                       [c](const TConnection& k) { return k.Object == c; });
        // Connected is noted before Data opens, because opening may switch the connection on.
        if (const TPropInfo* p = ConnectedProp(c); p && !known) FConnections.push_back({c, p->GetOrd(c) != 0});
    }
    // Recorded before the call, so a dataset whose Open throws is still closed.
    FOpened.push_back(Data);
    Data->Open();
}

TDesignTimeData::~TDesignTimeData() {
    for (auto it = FOpened.rbegin(); it != FOpened.rend(); ++it) {
        try {
            (*it)->Close();
        } catch (const std::exception&) {
        }
    }
    for (auto it = FConnections.rbegin(); it != FConnections.rend(); ++it) {
        try {
            const TPropInfo* p = ConnectedProp(it->Object);
            if (p && (p->GetOrd(it->Object) != 0) != it->Connected) p->SetOrd(it->Object, it->Connected ? 1 : 0);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace linhagrafo
