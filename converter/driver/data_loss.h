#pragma once
// Printer data that did not reach the printer port or the output file. A
// printer that is off line or out of paper loses the rest of the string it
// was given; that must not pass in silence: the first loss is shown in the
// status screen's message band and logged with its line, later ones are
// counted, and the end of the job reports the whole.
#include <cstdint>
#include <string>

#include "converter/driver/korvo_run.h"
#include "converter/driver/status_screen.h"
#include "converter/printer/output_channel.h"
#include "converter/printer/port_sink.h"

namespace driver {

class DataLossWatch {
 public:
  // `port` is the port sink when the data go straight to the printer port,
  // else nullptr (the output file).
  DataLossWatch(KorvoRun& run, StatusScreen& screen, const printer::OutputChannel& output,
                const printer::PortSink* port);

  // After each piece of the job, with the line it belongs to (0: the job
  // header). Costs one comparison while nothing is lost.
  void check(int32_t line) {
    if (output_.failedWrites() != seen_) report(line);
  }

  // After the output was closed: records what the job lost, with the
  // failure of a print program at its end, and leaves a line for the
  // terminal. True when anything was lost.
  bool finish();

 private:
  void report(int32_t line);
  // "LPT1" or the output file's name.
  std::string destination() const;
  static std::string lineText(int32_t line);
  static std::string atLine(int32_t line);

  KorvoRun& run_;
  StatusScreen& screen_;
  const printer::OutputChannel& output_;
  const printer::PortSink* port_;
  uint32_t seen_ = 0;
  int32_t firstLine_ = 0, lastLine_ = 0;
};

}  // namespace driver
