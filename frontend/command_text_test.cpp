/*
 * Fills FrontEndSettings, hands them to commandText and compares the whole command line, so the
 * order of the switches and every blank count. Most cases start from withTiff and change a few
 * settings, which shows what each one adds to the bare "/P1". The batch text is checked on its own
 * with a ready-made command.
 */
#include "frontend/command_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace frontend {
namespace {

// The change runs last and so can override anything set here; without one the defaults stay. The
// path carries padding blanks, so each case also shows that only one blank is left between path
// and switches.
FrontEndSettings withTiff(const std::function<void(FrontEndSettings&)>& change = {}) {
  FrontEndSettings s;
  s.tiffPath = "C:\\ART\\IMG.TIF     ";
  if (change) change(s);
  return s;
}

// The size loses its padding but the table path keeps its three blanks at the end of the line. "/D
// " brings its own blank, and no /L appears because the port is left at its default.
TEST(CommandText, TheWorkedExample) {
  FrontEndSettings s;
  s.tiffPath = "C:\\ART\\POSTER.TIF  ";
  s.printer = helpers::kEncadNovaJet;
  s.sizeText = "24x36        ";
  s.brightness = 1.2f;
  s.duplexChoice = 2;
  s.copies = 2;
  s.resolutionChoice = 2;
  s.colorTablePath = "C:\\TBL\\PHOTO.TBL   ";
  EXPECT_EQ(commandText(s), "Korvo C:\\ART\\POSTER.TIF /P2/S24x36/B1.2/D /C2/R150/TC:\\TBL\\PHOTO.TBL   ");
}

TEST(CommandText, SwitchesOnlyWhereTheyDifferFromKorvosDefaults) {
  struct Case {
    const char* what;
    FrontEndSettings settings;
    std::string switches;  // after "Korvo C:\ART\IMG.TIF "
  };
  // Copies are tested in two ways: above 1 for naming the port, and different from 1 for /C. So -2
  // with an output file gives /C-2 without /L3, while 2 gives both. Numbers below one lose their
  // leading zero: 0.8 becomes .8.
  const Case cases[] = {
      {"defaults: the printer alone", withTiff(), "/P1"},
      {"port 3", withTiff([](auto& s) { s.lptPort = 3; }), "/P1/L3"},
      {"port 3 with an output file", withTiff([](auto& s) {
         s.lptPort = 3;
         s.outputFileName = "OUT.PRN";
       }),
       "/P1/FOUT.PRN"},
      {"port 3 with an output file and two copies: the copies go to the port", withTiff([](auto& s) {
         s.lptPort = 3;
         s.outputFileName = "OUT.PRN";
         s.copies = 2;
       }),
       "/P1/L3/FOUT.PRN/C2"},
      {"port 3 with an output file and negative copies: one job, to the file", withTiff([](auto& s) {
         s.lptPort = 3;
         s.outputFileName = "OUT.PRN";
         s.copies = -2;
       }),
       "/P1/FOUT.PRN/C-2"},
      {"brightness .8, gamma 1", withTiff([](auto& s) { s.brightness = 0.8f; }), "/P1/B.8"},
      {"gamma 1.5, brightness -1", withTiff([](auto& s) {
         s.gamma = 1.5f;
         s.brightness = -1.0f;
       }),
       "/P1/B-1/G1.5"},
      {"duplex and two copies", withTiff([](auto& s) {
         s.duplexChoice = 2;
         s.copies = 2;
       }),
       "/P1/D /C2"},
      {"negative copies", withTiff([](auto& s) { s.copies = -3; }), "/P1/C-3"},
      {"copies 0 are written", withTiff([](auto& s) { s.copies = 0; }), "/P1/C0"},
      {"quality 3, 75 dots per inch", withTiff([](auto& s) {
         s.quality = 3;
         s.resolutionChoice = 3;
       }),
       "/P1/Q3/R75"},
      {"a size with blanks", withTiff([](auto& s) { s.sizeText = "20 x 30      "; }), "/P1/S20x30"},
      {"colour table None", withTiff([](auto& s) { s.colorTablePath = "None"; }), "/P1"},
      {"colour table rejected", withTiff([](auto& s) { s.colorTablePath = ""; }), "/P1"},
      // The name test passes blanks, Korvo would cut the name there.
      {"an output name with blanks", withTiff([](auto& s) { s.outputFileName = " ou t.prn"; }), "/P1/Fout.prn"},
      {"every switch", withTiff([](auto& s) {
         s.printer = helpers::kEncadNovaJet;
         s.lptPort = 2;
         s.sizeText = "36x48        ";
         s.brightness = 1.25f;
         s.gamma = 0.5f;
         s.duplexChoice = 2;
         s.copies = 4;
         s.quality = 4;
         s.resolutionChoice = 2;
         s.colorTablePath = "D:\\X.TBL     ";
       }),
       "/P2/L2/S36x48/B1.25/G.5/D /C4/Q4/R150/TD:\\X.TBL     "},
  };
  for (const auto& c : cases) EXPECT_EQ(commandText(c.settings), "Korvo C:\\ART\\IMG.TIF " + c.switches) << c.what;
}

TEST(CommandText, ATiffPathWithBlanksInsideIsWrittenWithoutThem) {
  FrontEndSettings s;
  s.tiffPath = "C:\\MY ART\\A B.TIF";
  EXPECT_EQ(commandText(s), "Korvo C:\\MYART\\AB.TIF /P1");
}

// The blanks that end the command must stay in front of its CR LF, since the table path is passed
// on with its padding.
TEST(CommandText, TheBatchFileRunsTheCommandAndDeletesItself) {
  EXPECT_EQ(batchFileText("Korvo C:\\A.TIF /P1/TC:\\B.TBL   "),
            "@echo off\r\nKorvo C:\\A.TIF /P1/TC:\\B.TBL   \r\ndel do_kor.bat >nul\r\n");
}

}  // namespace
}  // namespace frontend
