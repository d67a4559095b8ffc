// A network printer for the printer application's tests that stops taking
// data: it listens on the loopback address (its port written to PORT_FILE),
// takes one connection, reads up to --take bytes, then reads nothing more
// until the file RESUME_FILE appears, then reads the rest. Everything read
// goes to OUT. It ends when the sender closes, or after --timeout seconds.
// --port takes that port instead of a free one (a printer that comes back).
//
//   slow_printer PORT_FILE OUT RESUME_FILE [--take BYTES] [--timeout SECONDS] [--port PORT]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: slow_printer PORT_FILE OUT RESUME_FILE [--take BYTES] [--timeout SECONDS] [--port PORT]\n");
    return 2;
  }
  long take = 0, timeout = 60, port = 0;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--take")) take = std::atol(argv[i + 1]);
    if (!std::strcmp(argv[i], "--timeout")) timeout = std::atol(argv[i + 1]);
    if (!std::strcmp(argv[i], "--port")) port = std::atol(argv[i + 1]);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  // A small receive window, so the sender's writes soon have to wait.
  const int window = 4096;
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const int reuse = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) || listen(listener, 1) ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length)) {
    std::perror("slow_printer");
    return 1;
  }
  FILE* portFile = std::fopen(argv[1], "w");
  std::fprintf(portFile, "%d\n", ntohs(address.sin_port));
  std::fclose(portFile);
  FILE* out = std::fopen(argv[2], "wb");
  pollfd waiting{listener, POLLIN, 0};
  if (poll(&waiting, 1, static_cast<int>(timeout * 1000)) <= 0) return 1;
  const int connection = accept(listener, nullptr, nullptr);
  char buffer[4096];
  long got = 0;
  bool resumed = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!resumed && got >= take) {
      resumed = access(argv[3], F_OK) == 0;
      if (!resumed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
    }
    pollfd readable{connection, POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0) continue;
    const size_t want = resumed ? sizeof buffer : static_cast<size_t>(std::min<long>(sizeof buffer, take - got));
    const ssize_t n = read(connection, buffer, want);
    if (n <= 0) break;
    std::fwrite(buffer, 1, static_cast<size_t>(n), out);
    got += n;
  }
  std::fclose(out);
  close(connection);
  close(listener);
  return 0;
}
