#include "platform/host/host_printer_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/dos/dos_drives.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/machine.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PrinterPortTest : public ::testing::Test {
 protected:
  PrinterPortTest() : drives({{'C', temp.path().string()}}, 'C', "\\"), machine(clock, drives, console) {}

  void target(int port, const std::string& setting) {
    machine.setEnvironment("KORVO_LPT" + std::to_string(port), setting);
  }
  std::string file(const std::string& name) const { return (temp.path() / name).string(); }
  // A shell script in the folder, for a print program with its own ways.
  std::string script(const std::string& name, const std::string& body) const {
    const auto path = temp.write(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  static PrintAnswer print(PrinterPort& port, std::string_view bytes) {
    return port.print(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

  testing_support::TempFolder temp;
  FakeClock clock;
  ScriptedConsole console;
  DosDrives drives;
  Machine machine;
};

TEST(BiosPrinterStatus, TurnsTheStatusLinesIntoTheBiosBits) {
  struct Case {
    int lines;
    uint8_t bios;
  };
  // Bits of the LPGETSTATUS byte: 0x80 not busy, 0x40 acknowledge (active
  // low), 0x20 paper out, 0x10 selected, 0x08 error (active low).
  const Case cases[] = {
      {0xD8, 0x90},  // ready
      {0x58, 0x10},  // busy
      {0x98, 0xD0},  // acknowledging
      {0xF8, 0xB0},  // out of paper
      {0xD0, 0x98},  // error line down
      {0xC8, 0x80},  // off line
      {0x07, 0x48},  // the low bits are not status lines
  };
  for (const auto& c : cases) EXPECT_EQ(biosPrinterStatus(c.lines), c.bios) << c.lines;
}

TEST_F(PrinterPortTest, TargetsComeFromTheSettingOrTheDefaultDevice) {
  target(2, "|lp -d plotter -o raw");
  EXPECT_EQ(printerPortTarget(machine, 2), "|lp -d plotter -o raw");
  machine.setEnvironment("KORVO_LPT3", std::nullopt);
  const std::string device = printerPortTarget(machine, 3);
  EXPECT_TRUE(device == "/dev/usb/lp2" || device == "/dev/lp2") << device;
  EXPECT_EQ(openPrinterPort(machine, 0), nullptr);
  EXPECT_EQ(openPrinterPort(machine, 5), nullptr);
}

TEST_F(PrinterPortTest, AFileCollectsEverythingAsPaperWould) {
  target(1, file("paper.prn"));
  for (const char* job : {"first", "second"}) {
    auto port = openPrinterPort(machine, 1);
    ASSERT_NE(port, nullptr);
    const PrintAnswer answer = print(*port, job);
    EXPECT_EQ(answer.bytes, std::string_view(job).size());
    EXPECT_EQ(answer.status, lpt::kReady);
    EXPECT_TRUE(port->close());
  }
  EXPECT_EQ(temp.read("paper.prn"), "firstsecond");
}

TEST_F(PrinterPortTest, AMissingDeviceIsNotMadeAndCannotBeOpened) {
  target(1, "/dev/korvo-no-such-printer");
  EXPECT_EQ(openPrinterPort(machine, 1), nullptr);
  EXPECT_FALSE(fs::exists("/dev/korvo-no-such-printer"));
  target(1, file("no/such/folder/paper.prn"));
  EXPECT_EQ(openPrinterPort(machine, 1), nullptr);
  target(1, "|korvo-no-such-print-program");
  EXPECT_EQ(openPrinterPort(machine, 1), nullptr);
}

TEST_F(PrinterPortTest, AFileInMemoryIsMadeLikeAnyFile) {
  // /dev/shm holds files, not devices: a port file there is made when missing.
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  const std::string path = "/dev/shm/korvo-port-test-" + std::to_string(::getpid());
  target(1, path);
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(print(*port, "job").bytes, 3u);
  EXPECT_TRUE(port->close());
  EXPECT_TRUE(fs::exists(path));
  fs::remove(path);
}

TEST_F(PrinterPortTest, AFullDeviceRefusesEachByteWithAnIoError) {
  target(1, "/dev/full");
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  const PrintAnswer answer = print(*port, "data");
  EXPECT_EQ(answer.bytes, 1u);
  EXPECT_TRUE(answer.status & lpt::kIoError);
  EXPECT_TRUE(port->status() & lpt::kIoError);
  EXPECT_FALSE(port->close());
}

TEST_F(PrinterPortTest, AProgramGetsTheBytesOnItsInputAndTheMachineEnvironment) {
  machine.setEnvironment("KORVO_TEST_QUEUE", "plotter");
  target(1, "|" + script("queue.sh", "printf '%s' \"$KORVO_TEST_QUEUE\" > '" + file("queue.txt") +
                                         "'\n"
                                         "echo 'request id is plotter-1'\n"
                                         "exec cat > '" +
                                         file("job.prn") + "'"));
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  std::string job(300000, '\0');
  for (size_t i = 0; i < job.size(); ++i) job[i] = static_cast<char>(i * 13 + i / 7);
  const PrintAnswer answer = print(*port, job);
  EXPECT_EQ(answer.bytes, job.size());
  EXPECT_EQ(answer.status, lpt::kReady);
  EXPECT_TRUE(port->close());
  EXPECT_EQ(port->failure(), "");
  EXPECT_EQ(temp.read("job.prn"), job);
  EXPECT_EQ(temp.read("queue.txt"), "plotter");
}

TEST_F(PrinterPortTest, AProgramThatFailsSaysWhy) {
  target(1, "|" + script("fails.sh", "cat > /dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1"));
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(print(*port, "job").status, lpt::kReady);
  EXPECT_FALSE(port->close());
  EXPECT_EQ(port->failure(), "exited with status 1: lp: The printer or class does not exist.");
}

// A print program that ends without reading all of its input loses the
// rest, and that is a failure.
TEST_F(PrinterPortTest, AProgramThatLeavesItsInputUnreadFails) {
  target(1, "|true");
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(print(*port, std::string(1000, 'x')).status, lpt::kReady);
  EXPECT_FALSE(port->close());
  EXPECT_EQ(port->failure(), "ended without reading the last 1000 bytes");
}

// A print program that stops reading makes the writes fail once its pipe is
// full, and does not end this process with SIGPIPE.
TEST_F(PrinterPortTest, AProgramThatEndsEarlyRefusesTheRest) {
  target(1, "|head -c 10");
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  const std::string chunk(65536, 'x');
  PrintAnswer answer;
  for (int i = 0; i < 1000; ++i) {
    answer = print(*port, chunk);
    if (answer.status != lpt::kReady) break;
  }
  EXPECT_EQ(answer.bytes, 1u);
  EXPECT_TRUE(answer.status & lpt::kIoError);
  EXPECT_FALSE(port->close());
}

TEST_F(PrinterPortTest, HostPortsKeepAPortOpenUntilTheWriterIsDone) {
  target(1, "|" + script("count.sh", "n=$(cat '" + file("jobs") +
                                         "' 2>/dev/null || echo 0)\n"
                                         "echo $((n + 1)) > '" +
                                         file("jobs") +
                                         "'\n"
                                         "exec cat >> '" +
                                         file("lpt1.prn") + "'"));
  target(2, "/dev/full");
  HostPrinterPorts ports(machine);
  EXPECT_TRUE(ports.writePort(1, "one "));
  EXPECT_TRUE(ports.writePort(1, "job"));
  EXPECT_TRUE(ports.endPortOutput(1));
  EXPECT_TRUE(ports.writePort(1, ", two"));
  EXPECT_TRUE(ports.endPortOutput(1));
  EXPECT_EQ(temp.read("lpt1.prn"), "one job, two");
  EXPECT_EQ(temp.read("jobs"), "2\n");

  EXPECT_FALSE(ports.writePort(2, "lost"));
  EXPECT_FALSE(ports.writePort(2, "lost too"));
  EXPECT_FALSE(ports.endPortOutput(2));
  EXPECT_FALSE(ports.writePort(5, "no such port"));

  target(3, file("lpt3.prn"));
  auto direct = ports.openPort(3);
  ASSERT_NE(direct, nullptr);
  print(*direct, "direct");
  direct->close();
  EXPECT_EQ(temp.read("lpt3.prn"), "direct");
}

// A waiter that notes each call and stops the job at the call given.
class CountingWaiter final : public PortWaiter {
 public:
  explicit CountingWaiter(int stopAt = 0) : stopAt_(stopAt) {}
  bool keepWaiting(const PortStall& stall) override {
    kinds.push_back(stall.kind);
    lastWaitedMs = stall.waitedMs;
    return ++calls != stopAt_;
  }
  void stallEnded() override { ++ended; }
  int calls = 0, ended = 0;
  int64_t lastWaitedMs = 0;
  std::vector<PortStall::Kind> kinds;

 private:
  int stopAt_;
};

// Ports that take nothing: each waits (the waiter sees what for) until the
// waiter stops it; no byte is refused or dropped meanwhile, and a print
// program that would take a stopped job for a whole one is ended first.
TEST_F(PrinterPortTest, APortThatTakesNothingWaitsUntilTheWaiterStopsIt) {
  ::mkfifo(file("noreader").c_str(), 0600);
  struct Case {
    const char* name;
    std::string target;
    size_t bytes;  // written, then the port is closed
    PortStall::Kind kind;
  };
  const Case cases[] = {
      {"named pipe without a reader", file("noreader"), 100, PortStall::Kind::kOpening},
      {"print program that does not read", "|sleep 1000", 3 << 20, PortStall::Kind::kWriting},
      {"print program that does not end", "|sleep 1000", 100, PortStall::Kind::kFinishing},
  };
  for (const auto& c : cases) {
    target(1, c.target);
    auto port = openPrinterPort(machine, 1);
    ASSERT_NE(port, nullptr) << c.name;
    CountingWaiter waiter(5);
    port->setWaiter(&waiter);
    const auto start = std::chrono::steady_clock::now();
    const std::string data(c.bytes, 'x');
    size_t sent = 0;
    bool stopped = false;
    while (sent < data.size() && !stopped) {
      const PrintAnswer answer = print(*port, std::string_view(data).substr(sent));
      EXPECT_EQ(answer.status & (lpt::kIoError | lpt::kTimeOut), 0) << c.name;
      sent += answer.bytes;
      stopped = answer.stopped;
    }
    if (!stopped) {
      EXPECT_FALSE(port->close()) << c.name;
    }
    EXPECT_TRUE(port->stopped()) << c.name;
    ASSERT_EQ(waiter.calls, 5) << c.name;
    EXPECT_EQ(waiter.kinds.back(), c.kind) << c.name;
    EXPECT_GE(waiter.lastWaitedMs, 300) << c.name;
    if (stopped) port->abandon();
    EXPECT_EQ(port->endedProgram(), c.target[0] == '|') << c.name;
    // Stopped at the fifth step of about 100 ms, not after the program's 1000 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
  }
  EXPECT_TRUE(fs::is_fifo(file("noreader")));
}

// A port's waits in steps: a wait that ends at once with nothing (a port
// that says it has room) pauses only when it comes again with nothing sent
// between, so that a busy reader making room at once is not slowed by a
// pause at every full pipe, and a port that takes nothing is no tight loop.
TEST(PrinterPortStall, AWaitThatEndsAtOncePausesOnlyWhenNothingWentOutSince) {
  class WaitingPort final : public HostPrinterPort {
   public:
    PrintAnswer print(const uint8_t*, size_t) override { return {1, lpt::kReady}; }
    uint8_t status() override { return lpt::kReady; }
    bool close() override { return true; }
    std::string describe() const override { return "waiting port"; }
    // Milliseconds for `waits` waits that end at once.
    double waitAtOnce(int waits, bool sendBetween) {
      Stall stall(*this, PortStall::Kind::kWriting);
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < waits; ++i) {
        EXPECT_TRUE(stall.wait([](int) { return false; }));
        if (sendBetween) stall.progress();
      }
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  };
  WaitingPort port;
  const double stuck = port.waitAtOnce(20, false), flowing = port.waitAtOnce(20, true);
  EXPECT_GE(stuck, 150.0);  // a pause of 10 ms from the second wait on
  EXPECT_LT(flowing * 4, stuck);
}

// A named pipe whose reader comes late gets every byte once it is there.
TEST_F(PrinterPortTest, ANamedPipeIsOpenedWhenItsReaderComes) {
  ::mkfifo(file("late").c_str(), 0600);
  target(1, file("late"));
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  CountingWaiter waiter;
  port->setWaiter(&waiter);
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int fd = ::open(file("late").c_str(), O_RDONLY);
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
    ::close(fd);
  });
  const std::string data(200000, 'y');
  size_t sent = 0;
  while (sent < data.size()) {
    const PrintAnswer answer = print(*port, std::string_view(data).substr(sent));
    ASSERT_EQ(answer.status, lpt::kReady);
    ASSERT_FALSE(answer.stopped);
    sent += answer.bytes;
  }
  EXPECT_TRUE(port->close());
  reader.join();
  EXPECT_EQ(received, data);
  EXPECT_GE(waiter.calls, 1);
  EXPECT_EQ(waiter.kinds.front(), PortStall::Kind::kOpening);
  EXPECT_GE(waiter.ended, 1);
}

// A named pipe whose reader goes away refuses the rest with an I/O error;
// it does not end this process with SIGPIPE.
TEST_F(PrinterPortTest, ANamedPipeWhoseReaderGoesAwayRefusesTheRest) {
  ::mkfifo(file("gone").c_str(), 0600);
  target(1, file("gone"));
  std::thread reader([&] {
    const int fd = ::open(file("gone").c_str(), O_RDONLY);
    char buffer[10];
    (void)::read(fd, buffer, sizeof buffer);
    ::close(fd);
  });
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  PrintAnswer answer;
  const std::string chunk(4096, 'z');
  for (int i = 0; i < 10000; ++i) {
    answer = print(*port, chunk);
    if (answer.status != lpt::kReady) break;
  }
  reader.join();
  EXPECT_EQ(answer.bytes, 1u);
  EXPECT_TRUE(answer.status & lpt::kIoError);
  EXPECT_FALSE(answer.stopped);
}

// Megabytes of a print program's own words: its last line still explains
// the failure, and only the end of its output is kept.
TEST_F(PrinterPortTest, AProgramThatSaysALotAndFailsIsExplainedByItsLastLine) {
  target(1, "|" + script("chatty.sh",
                         "cat > /dev/null\nyes 'a line of chatter' | head -n 1000000\n"
                         "echo 'lp: out of paper' >&2\nexit 3"));
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(print(*port, "job").status, lpt::kReady);
  EXPECT_FALSE(port->close());
  EXPECT_EQ(port->failure(), "exited with status 3: lp: out of paper");
}

// A stopped job: the print program is ended before its input is closed, so
// it never sees a normal end of input.
TEST_F(PrinterPortTest, AbandoningEndsTheProgramBeforeItsInputEnds) {
  target(1, "|" + script("whole.sh", "cat > '" + file("got") + "'\necho whole > '" + file("done") + "'"));
  auto port = openPrinterPort(machine, 1);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(print(*port, "half a job").status, lpt::kReady);
  port->abandon();
  EXPECT_TRUE(port->endedProgram());
  EXPECT_EQ(port->failure(), "ended by this program (SIGTERM)");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(file("done")));
  EXPECT_TRUE(print(*port, "more").stopped);
}

TEST(ScriptedPrinterPort, AnswersOneByteAtATimeFromItsSequence) {
  ScriptedPrinterPort port;
  port.statuses = {0x18, 0x90};
  const uint8_t bytes[] = {'a', 'b', 'c'};
  EXPECT_EQ(port.print(bytes, 3).status, 0x18);
  EXPECT_EQ(port.print(bytes, 3).status, 0x90);
  const PrintAnswer later = port.print(bytes + 1, 2);
  EXPECT_EQ(later.bytes, 1u);
  EXPECT_EQ(later.status, lpt::kReady);
  EXPECT_EQ(port.offered, "aab");
  EXPECT_EQ(port.calls, 3);
}

}  // namespace
}  // namespace platform
