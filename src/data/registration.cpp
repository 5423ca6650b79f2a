/*
 * Registers the data set, field and connection classes in a single call, starting with the
 * platform's own classes. Data sets and fields that need no database server follow. Each database
 * backend then adds its connection, query and table classes, but only when its LINHAGRAFO_HAVE_
 * macro is defined. The same macro guards the backend's header, so a new backend class belongs
 * inside the matching block, or a build without that backend no longer compiles.
 */
#include "linhagrafo/data/registration.h"

#include "linhagrafo/platform/typinfo.h"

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
    LG_REGISTER_CLASS(TDataSet);
    LG_REGISTER_CLASS(TDataSource);
    LG_REGISTER_CLASS(TMemDataSet);
    LG_REGISTER_CLASS(TGeneratedDataSet);
    RegisterFieldClasses();
    LG_REGISTER_CLASS(TCSVDataSet);
#ifdef LINHAGRAFO_HAVE_JSON
    LG_REGISTER_CLASS(TJSONDataSet);
#endif
#ifdef LINHAGRAFO_HAVE_SQLITE
    LG_REGISTER_CLASS(TSQLiteConnection);
    LG_REGISTER_CLASS(TSQLiteQuery);
    LG_REGISTER_CLASS(TSQLiteTable);
#endif
#ifdef LINHAGRAFO_HAVE_PG
    LG_REGISTER_CLASS(TPGConnection);
    LG_REGISTER_CLASS(TPGQuery);
    LG_REGISTER_CLASS(TPGTable);
#endif
#ifdef LINHAGRAFO_HAVE_ODBC
    LG_REGISTER_CLASS(TODBCConnection);
    LG_REGISTER_CLASS(TODBCQuery);
    LG_REGISTER_CLASS(TODBCTable);
#endif
#ifdef LINHAGRAFO_HAVE_FIREBIRD
    LG_REGISTER_CLASS(TFBConnection);
    LG_REGISTER_CLASS(TFBQuery);
    LG_REGISTER_CLASS(TFBTable);
#endif
}

}  // namespace linhagrafo
