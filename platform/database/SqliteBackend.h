#pragma once

#include "Backend.h"

#include <memory>

namespace platform::db {

// The embedded database: a folder in which master.sqlite holds the server's own tables and
// each company database is <name>.sqlite. Statements are T-SQL, translated before they run.
// Opening a database that has no file fails: no database is made by opening it, "master"
// neither.
std::unique_ptr<Backend> OpenSqlite(const QString& folder, const QString& database);

// Makes the server's own database, <folder>/master.sqlite, in an existing folder, unless the
// folder has it already: for the demo maker, which makes the embedded database folders.
void CreateSqliteMaster(const QString& folder);

}  // namespace platform::db
