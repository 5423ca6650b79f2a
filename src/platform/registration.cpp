#include "linhagrafo/platform/registration.h"

#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/dataset.h"
#include "linhagrafo/platform/graphics.h"
#ifdef LINHAGRAFO_HAVE_SQLITE
#include "linhagrafo/platform/sqlite_dataset.h"
#endif

namespace linhagrafo {

void RegisterPlatformClasses() {
    TComponent::StaticClassInfo();
    TControl::StaticClassInfo();
    TStringList::StaticClassInfo();
    TFont::StaticClassInfo();
    TDataSet::StaticClassInfo();
    TDataSource::StaticClassInfo();
    TMemDataSet::StaticClassInfo();
    TGeneratedDataSet::StaticClassInfo();
#ifdef LINHAGRAFO_HAVE_SQLITE
    TSQLiteConnection::StaticClassInfo();
    TSQLiteQuery::StaticClassInfo();
    TSQLiteTable::StaticClassInfo();
#endif
}

}  // namespace linhagrafo
