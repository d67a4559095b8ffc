#pragma once
// What the printer application's PAPPL callbacks share: its state folder,
// the colour-table library, and the watch on devices that stop taking data.
// One PrinterApp exists per server; PAPPL's job callbacks carry no context
// pointer of ours, so they reach it through printerApp().
#include <pappl/pappl.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "printerapp/color_table_library.h"

namespace printerapp {

// The writes of one job to its device, as the stall watch sees them.
class DeviceWrites {
 public:
  DeviceWrites(pappl_printer_t* printer, pappl_job_t* job) : printer_(printer), job_(job) {}
  void begin();
  void end();
  // Called by the watch: flags the printer when a write has waited longer
  // than `limit`; true when it is flagged.
  bool check(std::chrono::steady_clock::duration limit);

 private:
  pappl_printer_t* const printer_;
  pappl_job_t* const job_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point started_{};
  bool writing_ = false;
  bool stalled_ = false;
};

// A printer that takes no data for a while is a printer state
// ("offline", with a job message saying since when), not a silent wait:
// the watch looks at every job's device writes once a second and the flag
// goes when data flow again. It looks on a thread of its own, not in
// PAPPL's main loop: PAPPL runs its timers holding the system's lock, and
// a printer's lock taken under it could wait for a thread that holds the
// printer's lock and waits for the system's.
class StallWatch {
 public:
  ~StallWatch();
  std::shared_ptr<DeviceWrites> watch(pappl_printer_t* printer, pappl_job_t* job);
  void forget(const std::shared_ptr<DeviceWrites>& writes);
  void check(std::chrono::steady_clock::duration limit);
  // Checks once a second from now on, until the watch is destroyed.
  void start(std::chrono::steady_clock::duration limit);

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<DeviceWrites>> active_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

struct PrinterApp {
  explicit PrinterApp(std::string folder) : stateFolder(folder), colorTables(folder + "/color-tables") {}
  std::string stateFolder;
  ColorTableLibrary colorTables;
  std::chrono::seconds stallTime{10};
  bool advertised = true;  // the printers are announced by DNS-SD
  StallWatch stalls;
};

// The server's PrinterApp; set once before the server runs.
PrinterApp& printerApp();
void setPrinterApp(PrinterApp* app);

}  // namespace printerapp
