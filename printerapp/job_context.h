#pragma once
// What the pages of one job share: its settings in the converter's terms
// (from the job's attributes and its printer's defaults) and its colour
// table, for the printing callbacks and the document filters.
#include <pappl/pappl.h>

#include <optional>
#include <string>

#include "converter/halftone/color_table.h"
#include "printerapp/print_settings.h"

namespace printerapp {

// Everything the pages of a job share.
struct JobContext {
  PrintSettings settings;
  std::string colorTableName;
  halftone::ColorTable colorTable;
};

// The job's settings and colour table; nothing (and the job's message
// set) when its colour table cannot be had.
std::optional<JobContext> jobContext(pappl_job_t* job, pappl_pr_options_t* options);

}  // namespace printerapp
