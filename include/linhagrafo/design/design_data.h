#pragma once
// Datasets opened at design time (a field list, a preview against the real data) and left again as
// the form has them: each dataset is opened after its master (its DataSource's DataSet), and when
// the object ends every dataset it opened is closed and every connection it connected on the way
// is disconnected, the last first. Nothing here raises on the way out.
#include "linhagrafo/config.h"
#include <vector>

namespace linhagrafo {

class TDataSet;
class TPersistent;

class LINHAGRAFO_EXPORT TDesignTimeData {
public:
    TDesignTimeData() = default;
    ~TDesignTimeData();
    TDesignTimeData(const TDesignTimeData&) = delete;
    TDesignTimeData& operator=(const TDesignTimeData&) = delete;

    // Opens Data (null does nothing), its masters first; raises what opening raises (what was
    // opened before the error is still given back at the end).
    void Open(TDataSet* Data);

private:
    struct TConnection {
        TPersistent* Object;
        bool Connected;
    };
    std::vector<TDataSet*> FOpened;
    std::vector<TConnection> FConnections;
};

}  // namespace linhagrafo
