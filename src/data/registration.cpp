#include "linhagrafo/data/registration.h"

#include "linhagrafo/data/fields.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_SQLITE
#include "linhagrafo/data/sqlite_dataset.h"
#endif
#ifdef LINHAGRAFO_HAVE_PG
#include "linhagrafo/data/pg_dataset.h"
#endif
#ifdef LINHAGRAFO_HAVE_ODBC
#include "linhagrafo/data/odbc_dataset.h"
#endif
#ifdef LINHAGRAFO_HAVE_FIREBIRD
#include "linhagrafo/data/firebird_dataset.h"
#endif

namespace linhagrafo {

void RegisterDataClasses() {
    RegisterPlatformClasses();
    TDataSet::StaticClassInfo();
    TDataSource::StaticClassInfo();
    TMemDataSet::StaticClassInfo();
    TGeneratedDataSet::StaticClassInfo();
    RegisterFieldClasses();
    TCSVDataSet::StaticClassInfo();
#ifdef LINHAGRAFO_HAVE_JSON
    TJSONDataSet::StaticClassInfo();
#endif
#ifdef LINHAGRAFO_HAVE_SQLITE
    TSQLiteConnection::StaticClassInfo();
    TSQLiteQuery::StaticClassInfo();
    TSQLiteTable::StaticClassInfo();
#endif
#ifdef LINHAGRAFO_HAVE_PG
    TPGConnection::StaticClassInfo();
    TPGQuery::StaticClassInfo();
    TPGTable::StaticClassInfo();
#endif
#ifdef LINHAGRAFO_HAVE_ODBC
    TODBCConnection::StaticClassInfo();
    TODBCQuery::StaticClassInfo();
    TODBCTable::StaticClassInfo();
#endif
#ifdef LINHAGRAFO_HAVE_FIREBIRD
    TFBConnection::StaticClassInfo();
    TFBQuery::StaticClassInfo();
    TFBTable::StaticClassInfo();
#endif
}

}  // namespace linhagrafo
