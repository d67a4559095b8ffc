// The saved state read back: the jobs that were printing when the server
// stopped are queued again, everything else as it was.
#include "printerapp/state_file.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

namespace printerapp {
namespace {

// Each line of a state text; a "Job" line as its options, as PAPPL reads them.
std::vector<std::map<std::string, std::string>> lines(const std::string& text) {
  std::vector<std::map<std::string, std::string>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::map<std::string, std::string> fields;
    if (line.starts_with("Job ")) {
      cups_option_t* options = nullptr;
      const int count = cupsParseOptions(line.c_str() + 4, 0, &options);
      for (int i = 0; i < count; ++i) fields[options[i].name] = options[i].value;
      cupsFreeOptions(count, options);
    } else {
      fields["line"] = line;
    }
    out.push_back(fields);
  }
  return out;
}

TEST(StateFile, QueuesTheInterruptedJobsAgain) {
  const std::string saved =
      "DefaultPrinterID 1\n"
      "<Printer id=\"1\" name=\"hp\" did=\"\" uri=\"file:///srv/jobs\" driver=\"hp_designjet_650c\">\n"
      "Job id=\"3\" name=\"done\" username=\"ann\" format=\"image/tiff\" state=\"9\"\n"
      "Job id=\"4\" name=\"a \\\"quoted\\\" \\\\ name\" username=\"ann\" format=\"image/tiff\" "
      "filename=\"/spool/p1j4.tif\" state=\"5\" processing=\"1700000000\"\n"
      "Job id=\"5\" name=\"next\" username=\"bo\" format=\"image/pwg-raster\" state=\"3\"\n"
      "</Printer>\n";
  int requeued = -1;
  const std::string text = requeueInterruptedJobs(saved, requeued);
  EXPECT_EQ(requeued, 1);
  auto expected = lines(saved);
  expected[3]["state"] = "3";
  EXPECT_EQ(lines(text), expected);
  EXPECT_EQ(lines(text)[3]["name"], "a \"quoted\" \\ name");
  EXPECT_EQ(requeueInterruptedJobs(text, requeued), text);
  EXPECT_EQ(requeued, 0);
}

}  // namespace
}  // namespace printerapp
