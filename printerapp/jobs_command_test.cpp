// Job and user names on the terminal: no control character gets through.
#include "printerapp/jobs_command.h"

#include <gtest/gtest.h>

namespace printerapp {
namespace {

TEST(JobsCommand, ShowsNamesWithoutControlCharacters) {
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {"poster", "poster"},
      {"Plan für Küche", "Plan für Küche"},
      {"evil\x1b]0;title\a\x1b[2J", "evil?]0;title??[2J"},
      {"tab\tnew\nline\x7f", "tab?new?line?"},
      {"c1 \xc2\x9b"
       "31m \xc2\x85 ok \xc2\xa0",
       "c1 ?31m ? ok \xc2\xa0"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminalSafe(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace printerapp
