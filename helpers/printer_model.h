#pragma once
// The printer family of a job, as the converter, its printer output and the
// front end all name it.
#include <cstdint>

namespace helpers {

// 1 HP DesignJet 650C, 2 Encad NovaJet; any other value (a switch may give
// one) produces no printer data.
enum PrinterModel : int16_t { kNoPrinter = 0, kHpDesignJet650C = 1, kEncadNovaJet = 2 };

}  // namespace helpers
