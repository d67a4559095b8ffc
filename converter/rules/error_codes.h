#pragma once
// The converter's numbered errors: their codes, their message lines and the
// exit statuses they end with, for Korvo and the printer application alike.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/program_exit.h"

namespace rules {

// The numbered errors; the code is the exit status too (8, the tag report,
// ends well).
enum class ErrorCode : int16_t {
  kFileNotFound = 7,
  kTagReportShown = 8,
  kIncorrectOutputSize = 9,
  kNotCmyk = 10,
  kCompressed = 11,
  kParameterFileNotFound = 12,
  kInvalidColorTable = 13,
};
platform::ExitStatus exitStatusOf(ErrorCode code);

// The message line of a numbered error ("   Errcode ..."), as Korvo shows it.
std::string errorMessage(ErrorCode code, std::string_view colorTableFile);

}  // namespace rules
