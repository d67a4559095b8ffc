#pragma once
// The web page of the colour tables: each table of the library with its
// four ink curves, a form to add one (a 2048-byte file under a name) and
// a button to remove it. Each printer's table is chosen on its Printing
// Defaults page, or per job with korvo-color-table.
#include <pappl/pappl.h>

namespace printerapp {

constexpr const char* kColorTablesPath = "/color-tables";

// PAPPL resource callback for kColorTablesPath (GET shows, POST changes).
bool serveColorTablesPage(pappl_client_t* client, void* context);

}  // namespace printerapp
