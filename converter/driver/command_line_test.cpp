/*
 * Tests the splitting, joining and switch reading on plain strings, and parseCommandLine on a
 * machine whose drive C: is a temporary folder. The fixture keeps one field table across the
 * parses of a test, as the code under test leaves unreached entries alone. Tests therefore clear
 * the table where leftovers would blur the result.
 */
#include "converter/driver/command_line.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_drives.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "tests/support/temp_folder.h"

namespace driver {
namespace {

// Skips the unused index 0; count may be at most 30.
std::vector<std::string> fieldsOf(const FieldTable& table, int count) {
  return {table.begin() + 1, table.begin() + 1 + count};
}

// The length of each expected list doubles as the expected return value, so an empty text has to
// count as one empty field.
TEST(SplitFields, CutsAtEveryDelimiter) {
  struct Case {
    const char* text;
    std::vector<std::string> fields;
  } cases[] = {
      {"FILE.TIF /P1", {"FILE.TIF", "", "P1"}},
      {"/P1 /L1 /R300", {"", "P1", "", "L1", "", "R300"}},
      {"", {""}},
      {"A/", {"A", ""}},
      {"S36x48", {"S36x48"}},
  };
  for (const auto& c : cases) {
    FieldTable table;
    EXPECT_EQ(splitFields(c.text, " /", table), static_cast<int>(c.fields.size()));
    EXPECT_EQ(fieldsOf(table, static_cast<int>(c.fields.size())), c.fields) << c.text;
  }
}

TEST(SplitFields, KeepsEntriesItDoesNotReachAndNeverWritesPastTheTable) {
  FieldTable table;
  splitFields("A B C D", " ", table);
  // One field rewrites entry 1 alone; B, C and D stay from the split before.
  splitFields("X", " ", table);
  EXPECT_EQ(fieldsOf(table, 4), (std::vector<std::string>{"X", "B", "C", "D"}));
  std::string many;
  // Each of the 40 names ends in a blank, so an empty 41st field follows the last one. F0 is entry
  // 1, which puts F29 in entry 30, the last that is stored.
  for (int i = 0; i < 40; ++i) many.append("F").append(std::to_string(i)).append(" ");
  EXPECT_EQ(splitFields(many, " ", table), 41);
  EXPECT_EQ(table[30], "F29");
}

TEST(CommandLineText, JoinsUpperCasesAndSkipsLeadingBlanks) {
  // Blanks at the front go, but the one at the end of the last argument stays.
  EXPECT_EQ(commandLineText({"  image.tif", "/p1", "/fOut.prn "}), "IMAGE.TIF /P1 /FOUT.PRN ");
  EXPECT_EQ(commandLineText({"ä.tif"}), "ä.TIF");
  EXPECT_EQ(commandLineText({}), "");
  EXPECT_EQ(commandLineText({"   "}), "");
}

// Runs split, switches and limits without a machine, so no image or parameter file is looked up.
ConversionOptions switchesOf(const std::string& text) {
  FieldTable table;
  splitFields(text, " /", table);
  ConversionOptions options;
  readSwitches(table, options);
  applySwitchLimits(options);
  return options;
}

// Unset gamma, brightness and quality come out as 1 through the limits, while printer and
// resolution stay 0. A gamma of -1 passes unchanged, since the limit acts on 0 and on values above
// 4. Halves round to the even number: both 1.5 and 2.5 give printer 2.
TEST(ReadSwitches, LimitsAndRounding) {
  struct Case {
    const char* text;
    float gamma, brightness;
    int16_t quality, printer, resolution;
  } cases[] = {
      // clang-format off
      {"X /G5", 4, 1, 1, 0, 0},     {"X /G0", 1, 1, 1, 0, 0},   {"X /G-1", -1, 1, 1, 0, 0},
      {"X /B0", 1, 1, 1, 0, 0},     {"X /B-2", 1, 1, 1, 0, 0},  {"X /Q0", 1, 1, 1, 0, 0},
      {"X /P1.5", 1, 1, 1, 2, 0},   {"X /P2.5", 1, 1, 1, 2, 0}, {"X /R", 1, 1, 1, 0, 0},
      {"X /g2 /b.5 /q3", 2, .5f, 3, 0, 0}, {"X P1 R150", 1, 1, 1, 1, 150},
      // clang-format on
  };
  for (const auto& c : cases) {
    const auto o = switchesOf(c.text);
    // Exact comparison of floats works here because the expected values, .5 among them, have exact
    // binary forms.
    EXPECT_EQ(o.gamma, c.gamma) << c.text;
    EXPECT_EQ(o.brightness, c.brightness) << c.text;
    EXPECT_EQ(o.quality, c.quality) << c.text;
    EXPECT_EQ(o.printerModel, c.printer) << c.text;
    EXPECT_EQ(o.resolution, c.resolution) << c.text;
  }
}

TEST(ReadSwitches, FieldsAreReadByTheirFirstLetter) {
  // FOO.TIF is entry 2, so its F makes it an output file switch with the value "OO.TIF".
  auto o = switchesOf("IMG.TIF FOO.TIF /S36x48 /TC:\\T\\X.TBL /D1 /I /C3 /L2");
  EXPECT_EQ(o.outputFile, "OO.TIF");
  EXPECT_EQ(o.scaleText, "S36x48");
  EXPECT_EQ(o.colorTableFile, "C:\\T\\X.TBL");
  EXPECT_EQ(o.duplex, 1);
  EXPECT_EQ(o.tagReport, 1);
  EXPECT_EQ(o.copies, 3);
  EXPECT_EQ(o.lptPort, 2);
  // Entry 1 is never a switch; "/F" without a name keeps the printer port.
  o = switchesOf("P2 /F");
  EXPECT_EQ(o.printerModel, 0);
  EXPECT_EQ(o.outputFile, "");
}

// Members are built in the order they are declared: folder must come before drives, which takes
// its path, and clock, console and drives before machine.
class ParseCommandLine : public ::testing::Test {
 protected:
  ParseCommandLine() : drives({{'C', folder.path().string()}}, 'C', "\\"), machine(clock, drives, console) {}
  ParsedCommandLine parse(const std::string& text) { return parseCommandLine(machine, text, fields); }

  testing_support::TempFolder folder;
  platform::FakeClock clock;
  platform::ScriptedConsole console;
  platform::DosDrives drives;
  platform::Machine machine;
  FieldTable fields;
};

// The file is stored in mixed case but found by upper-case names, and the result carries the name
// as asked for.
TEST_F(ParseCommandLine, FindsTheImageWithOrWithoutTheExtension) {
  folder.write("Image.Tif", "II");
  EXPECT_EQ(parse("IMAGE /P1").imageFile, "IMAGE.TIF");
  EXPECT_EQ(parse("IMAGE.TIF /P1").imageFile, "IMAGE.TIF");
  EXPECT_EQ(parse("NOTHING.TIF /P1").outcome, CommandLineOutcome::kImageNotFound);
}

TEST_F(ParseCommandLine, HelpOnlyBeforeTheFirstExistingFile) {
  folder.write("IMAGE.TIF", "II");
  EXPECT_EQ(parse("/?").outcome, CommandLineOutcome::kHelp);
  EXPECT_EQ(parse("/H").outcome, CommandLineOutcome::kHelp);
  EXPECT_EQ(parse("IMAGE.TIF /?").outcome, CommandLineOutcome::kRunJob);
  // The table still holds the "?" of the parse before in entry 3; the empty text wins all the
  // same.
  EXPECT_EQ(parse("").outcome, CommandLineOutcome::kFrontEnd);
}

TEST_F(ParseCommandLine, ParameterFilesReplaceTheFirstEntries) {
  folder.write("IMG.TIF", "II");
  folder.write("PAR", "/P2 /L2\r\nignored second line\r\n");
  // The command line puts @PAR in entry 3 and G2 in entry 5. The first line of PAR fills entries 1
  // to 4, so G2 survives.
  auto r = parse("IMG.TIF /@PAR /G2");
  ASSERT_EQ(r.outcome, CommandLineOutcome::kRunJob);
  EXPECT_EQ(fieldsOf(fields, 5), (std::vector<std::string>{"", "P2", "", "L2", "G2"}));
  ConversionOptions o;
  readSwitches(fields, o);
  EXPECT_EQ(o.printerModel, 2);
  EXPECT_EQ(o.lptPort, 2);
  EXPECT_EQ(o.gamma, 2.0f);

  fields = {};
  // Now G2 is in entry 3, where the parameter file writes an empty field. Without the limits the
  // gamma stays 0.
  parse("IMG.TIF /G2 /@PAR");
  o = {};
  readSwitches(fields, o);
  EXPECT_EQ(o.gamma, 0.0f);  // overwritten and lost

  // Without a leading slash P1 lands in entry 1, which is not read as a switch; L2 lands in entry
  // 3.
  folder.write("PAR2", "P1 /L2");
  fields = {};
  parse("IMG.TIF /@PAR2");
  o = {};
  readSwitches(fields, o);
  EXPECT_EQ(o.printerModel, 0);
  EXPECT_EQ(o.lptPort, 2);

  EXPECT_EQ(parse("IMG.TIF /@MISSING").outcome, CommandLineOutcome::kParameterFileNotFound);
}

TEST_F(ParseCommandLine, ParameterFilesCanChainAndNameThemselves) {
  folder.write("IMG.TIF", "II");
  // @A is entry 3 and its line puts @B in entry 4, still ahead of the loop. B then writes P1 over
  // entry 4.
  folder.write("A", "/x /@B");
  folder.write("B", "/x /P1");
  folder.write("SELF", " /@SELF /Q2");
  EXPECT_EQ(parse("IMG.TIF /@A").outcome, CommandLineOutcome::kRunJob);
  ConversionOptions o;
  readSwitches(fields, o);
  EXPECT_EQ(o.printerModel, 1);
  fields = {};
  // The leading blank and slash put @SELF back in entry 3, which the loop has just passed.
  EXPECT_EQ(parse("IMG.TIF /@SELF").outcome, CommandLineOutcome::kRunJob);
  folder.write("EMPTY", "");
  fields = {};
  EXPECT_EQ(parse("IMG.TIF /@EMPTY /P1").outcome, CommandLineOutcome::kRunJob);
}

TEST_F(ParseCommandLine, EmptyCommandLineStartsTheFrontEnd) {
  // A key already waiting must not show up in front of the command.
  machine.keyboard().push({'x', 0x2D});
  startFrontEnd(machine);
  std::string typed;
  while (auto key = machine.keyboard().pop()) typed += static_cast<char>(key->character);
  EXPECT_EQ(typed, "Kgui\r");
}

}  // namespace
}  // namespace driver
