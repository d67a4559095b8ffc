/*
 * Runs a table of command lines through parseDosCommand and compares every field of the result.
 * Fields that a kind does not use are expected at their defaults, so a row also fails when the
 * parser fills in something that belongs to another kind.
 */
#include "platform/dos/dos_command.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using K = DosCommand::Kind;
using B = DosCommand::BuiltIn;

TEST(DosCommand, EachLineIsTakenApartBeforeAnythingRuns) {
  // Rows are filled by position. arguments, program and tail have the same type, so swapping them
  // would still compile and only show up as failing rows.
  struct Case {
    const char* line;
    K kind;
    B builtIn;
    // The text fields need "" for nothing: comparing a std::string with a null pointer is
    // undefined. Only output may be null.
    const char* arguments;  // a built-in's
    const char* program;
    const char* tail;
    // The letter keeps its case, 'd' for "d:"; 0 for all other kinds.
    char drive;
    const char* output;  // nullptr: none
    bool append;
  };
  // In "rem anything > nul" the cut runs from ">" through "nul" and leaves the blank before it,
  // hence the arguments " anything ".
  const Case cases[] = {
      {"", K::kNothing, B::kNone, "", "", "", 0, nullptr, false},
      {"  @ ", K::kNothing, B::kNone, "", "", "", 0, nullptr, false},
      {"\r\n", K::kNothing, B::kNone, "", "", "", 0, nullptr, false},
      // Built-ins end at any delimiter; their arguments keep it.
      {"echo hello", K::kBuiltIn, B::kEcho, " hello", "", "", 0, nullptr, false},
      {"ECHO.", K::kBuiltIn, B::kEcho, ".", "", "", 0, nullptr, false},
      {"@echo off", K::kBuiltIn, B::kEcho, " off", "", "", 0, nullptr, false},
      {"cd..", K::kBuiltIn, B::kChangeDirectory, "..", "", "", 0, nullptr, false},
      {"CHDIR \\ART", K::kBuiltIn, B::kChangeDirectory, " \\ART", "", "", 0, nullptr, false},
      {"del/p *.rle", K::kBuiltIn, B::kDelete, "/p *.rle", "", "", 0, nullptr, false},
      {"erase X", K::kBuiltIn, B::kDelete, " X", "", "", 0, nullptr, false},
      {"copy /b ~Temp.rle lpt1:", K::kBuiltIn, B::kCopy, " /b ~Temp.rle lpt1:", "", "", 0, nullptr, false},
      {"rem anything > nul", K::kBuiltIn, B::kRem, " anything ", "", "", 0, "nul", false},
      // A name that only starts like a built-in is a program.
      {"echoes x", K::kProgram, B::kNone, "", "echoes", "x", 0, nullptr, false},
      {"copy2 a", K::kProgram, B::kNone, "", "copy2", "a", 0, nullptr, false},
      // Programs: the name ends at a blank or a switch; the tail keeps its trailing blanks.
      {"Korvo IMG.TIF /P1  ", K::kProgram, B::kNone, "", "Korvo", "IMG.TIF /P1  ", 0, nullptr, false},
      {"korvo/P1", K::kProgram, B::kNone, "", "korvo", "/P1", 0, nullptr, false},
      {"C:\\PROG\\KGUI", K::kProgram, B::kNone, "", "C:\\PROG\\KGUI", "", 0, nullptr, false},
      {"do_kor", K::kProgram, B::kNone, "", "do_kor", "", 0, nullptr, false},
      // A drive alone changes the drive; with more it is a program's name.
      {"d:", K::kDriveChange, B::kNone, "", "", "", 'd', nullptr, false},
      {"D:  ", K::kDriveChange, B::kNone, "", "", "", 'D', nullptr, false},
      {"D: x", K::kProgram, B::kNone, "", "D:", "x", 0, nullptr, false},
      {"1:", K::kProgram, B::kNone, "", "1:", "", 0, nullptr, false},
      // Redirections come out wherever they stand; the last one counts.
      {"del do_kor.bat >nul", K::kBuiltIn, B::kDelete, " do_kor.bat ", "", "", 0, "nul", false},
      {"prog >a.txt >>b.txt arg", K::kProgram, B::kNone, "", "prog", "arg", 0, "b.txt", true},
      {"prog> OUT", K::kProgram, B::kNone, "", "prog", "", 0, "OUT", false},
      {"prog <in |more", K::kProgram, B::kNone, "", "prog", "<in |more", 0, nullptr, false},
      {"echo >", K::kSyntaxError, B::kNone, "", "", "", 0, nullptr, false},
      {"echo > |x", K::kSyntaxError, B::kNone, "", "", "", 0, nullptr, false},
  };
  // EXPECT rather than ASSERT lets the remaining fields and rows run after a mismatch; the
  // streamed line tells which row failed.
  for (const auto& c : cases) {
    const DosCommand command = parseDosCommand(c.line);
    EXPECT_EQ(command.kind, c.kind) << c.line;
    EXPECT_EQ(command.builtIn, c.builtIn) << c.line;
    EXPECT_EQ(command.arguments, c.arguments) << c.line;
    EXPECT_EQ(command.program, c.program) << c.line;
    EXPECT_EQ(command.tail, c.tail) << c.line;
    EXPECT_EQ(command.drive, c.drive) << c.line;
    // Presence is compared by itself, because a missing target is a null pointer here and an empty
    // optional there.
    EXPECT_EQ(command.output.has_value(), c.output != nullptr) << c.line;
    // Both sides must be present before they are read; a difference in presence has been reported
    // just above.
    if (command.output && c.output) {
      EXPECT_EQ(*command.output, c.output) << c.line;
    }
    EXPECT_EQ(command.append, c.append) << c.line;
  }
}

}  // namespace
}  // namespace platform
