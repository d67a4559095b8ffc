/*
 * Checks how OutputChannel records failures, how FileSink's buffering delays errors from the file,
 * and how chooseOutputTarget picks the file name and layout. MemorySink serves where write
 * boundaries matter, while MemoryFile gives FileSink a file with a set capacity and close result.
 * The channel holds only a pointer to its sink, so each test declares the sink first.
 */
#include "converter/printer/output_channel.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_file.h"

namespace printer {
namespace {

TEST(OutputChannel, PassesEachStringAsOneWriteAndSkipsEmptyOnes) {
  MemorySink sink;
  OutputChannel channel(sink);
  channel.sendToOutput(std::string_view("\033E"));
  channel.sendToOutput(std::string_view());
  channel.sendToOutput(std::string("a\0b", 3));
  EXPECT_EQ(sink.writes(), (std::vector<std::string>{"\033E", std::string("a\0b", 3)}));
  // Two bytes for ESC E and three for the string with the zero byte inside; the empty string adds
  // nothing.
  EXPECT_EQ(channel.bytesSent(), 5u);
  EXPECT_FALSE(channel.failed());
  channel.close();
  EXPECT_TRUE(sink.closed());
  EXPECT_FALSE(channel.failed());
}

TEST(OutputChannel, RemembersAFailedWriteAndGoesOn) {
  MemorySink sink;
  // Write 0 succeeds and later ones fail. MemorySink never reports stopped(), so the channel still
  // tries "three" after "two" has failed.
  sink.failFromWrite(1);
  OutputChannel channel(sink);
  channel.sendToOutput(std::string_view("one"));
  EXPECT_FALSE(channel.failed());
  channel.sendToOutput(std::string_view("two"));
  channel.sendToOutput(std::string_view("three"));
  EXPECT_TRUE(channel.failed());
  EXPECT_EQ(sink.writes(), std::vector<std::string>{"one"});
}

// An open file in memory that can run out of room or fail to close.
class MemoryFile final : public platform::File {
 public:
  MemoryFile(std::string& contents, size_t room, bool closeFails)
      : contents_(contents), room_(room), closeFails_(closeFails) {}
  int32_t read(void*, int32_t) override { return 0; }
  int32_t write(const void* source, int32_t n) override {
    // The inner min keeps the subtraction from wrapping once the contents reach the room. With
    // room 8 and nothing held, a 9-byte write takes min(9, 8 - 0) = 8 and returns that short
    // count.
    const size_t fits = std::min(static_cast<size_t>(n), room_ - std::min(room_, contents_.size()));
    contents_.append(static_cast<const char*>(source), fits);
    return static_cast<int32_t>(fits);
  }
  bool seek(int32_t) override { return true; }
  int32_t size() override { return static_cast<int32_t>(contents_.size()); }
  bool close() override { return !closeFails_; }

 private:
  // Refers to the test's own string, so the bytes can be read while the sink owns the file; the
  // string must outlive both.
  std::string& contents_;
  size_t room_;
  bool closeFails_;
};

TEST(FileSink, WritesTheBytesInSequence) {
  std::string contents;
  FileSink sink(std::make_unique<MemoryFile>(contents, 100, false));
  OutputChannel channel(sink);
  channel.sendToOutput(std::string_view("header"));
  channel.sendToOutput(std::string_view("row"));
  channel.close();
  EXPECT_EQ(contents, "headerrow");
  EXPECT_FALSE(channel.failed());
}

TEST(FileSink, AFullDiskOrAFailedCloseIsAFailedOutput) {
  std::string contents;
  FileSink full(std::make_unique<MemoryFile>(contents, 8, false));
  OutputChannel channel(full);
  channel.sendToOutput(std::string_view("header"));
  channel.sendToOutput(std::string_view("row"));
  // Writes are gathered: a full disk shows when they reach the file, at the latest on closing.
  channel.close();
  // Closing flushes all 9 gathered bytes in one write, of which 8 fit. The short count makes the
  // sink's close return false, which the channel records as a failure.
  EXPECT_TRUE(channel.failed());

  std::string other;
  FileSink unclosable(std::make_unique<MemoryFile>(other, 100, true));
  OutputChannel second(unclosable);
  second.sendToOutput(std::string_view("all"));
  // The three bytes are still in the sink's buffer, so the file has not been touched yet.
  EXPECT_FALSE(second.failed());
  second.close();
  EXPECT_TRUE(second.failed());
  // The channel's own closed flag turns this away before the sink is called, and it counts as a
  // failed write.
  second.sendToOutput(std::string_view("late"));  // nothing after the close
  EXPECT_EQ(other, "all");
}

TEST(ChooseOutputTarget, MoreThanOneCopyGoesToTheTemporaryFileSideBySide) {
  struct Case {
    std::string_view outputFile;
    int16_t copies;
    bool duplex;
    std::string_view fileName;
    bool duplexAfter;
  };
  // The switch is at more than one copy: 0 and 1 keep the requested name and duplex value, while 2
  // and 3 replace the name and force duplex on.
  const Case cases[] = {
      {"", 0, false, "", false},
      {"", 1, false, "", false},
      {"OUT.PRN", 1, false, "OUT.PRN", false},
      {"OUT.PRN", 1, true, "OUT.PRN", true},
      {"OUT.PRN", 2, false, "~Temp.rle", true},
      {"", 3, false, "~Temp.rle", true},
  };
  for (const auto& c : cases) {
    const OutputTarget target = chooseOutputTarget(c.outputFile, c.copies, c.duplex);
    EXPECT_EQ(target.fileName, c.fileName) << c.outputFile << " " << c.copies;
    EXPECT_EQ(target.duplex, c.duplexAfter) << c.outputFile << " " << c.copies;
  }
}

}  // namespace
}  // namespace printer
