// A program's output read as it comes, its errors kept, its end waited for,
// and a program the reader leaves ended.
#include "platform/host/program_output.h"

#include <gtest/gtest.h>

#include <chrono>

namespace platform {
namespace {

TEST(ProgramOutput, ReadsTheOutputAndKeepsTheErrors) {
  ProgramOutput program({"sh", "-c", "printf 'first line\\nabcdef'; echo trouble >&2; exit 3"});
  ASSERT_TRUE(program.started());
  std::string line;
  ASSERT_TRUE(program.readLine(line, 100));
  EXPECT_EQ(line, "first line");
  uint8_t bytes[6];
  ASSERT_TRUE(program.read(bytes, 6));
  EXPECT_EQ(std::string(bytes, bytes + 6), "abcdef");
  EXPECT_TRUE(program.atEnd());
  EXPECT_FALSE(program.read(bytes, 1));
  EXPECT_EQ(program.finish(), 3);
  EXPECT_EQ(program.errorText(), "trouble\n");
}

// A program that closes its output and then finishes its work (its last
// words, its files) ends by itself: its own status, not a SIGTERM's.
TEST(ProgramOutput, AProgramFinishingAfterItsOutputEndsByItself) {
  ProgramOutput program({"sh", "-c", "printf done; exec >&-; sleep 0.2; echo 'last words' >&2; exit 0"});
  ASSERT_TRUE(program.started());
  uint8_t bytes[4];
  ASSERT_TRUE(program.read(bytes, 4));
  EXPECT_TRUE(program.atEnd());
  EXPECT_EQ(program.finish(), 0);
  EXPECT_EQ(program.errorText(), "last words\n");
}

TEST(ProgramOutput, AMissingProgramDoesNotStart) {
  ProgramOutput program({"no-such-program-korvo"});
  EXPECT_FALSE(program.started());
  EXPECT_FALSE(program.startError().empty());
  EXPECT_EQ(program.finish(), -1);
}

TEST(ProgramOutput, AStopEndsTheWaitAndTheProgram) {
  int asked = 0;
  ProgramOutput program({"sh", "-c", "trap '' TERM; exec sleep 30"}, [&] { return ++asked > 2; });
  ASSERT_TRUE(program.started());
  const auto start = std::chrono::steady_clock::now();
  uint8_t byte;
  EXPECT_FALSE(program.read(&byte, 1));
  // Killed a second after SIGTERM was ignored.
  EXPECT_EQ(program.finish(), 128 + 9);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace platform
