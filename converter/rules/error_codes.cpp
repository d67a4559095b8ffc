/*
 * Gives each error code its exit status and its message line. Both rest on the same number, so the
 * 10 in "Errcode 10" is also what the program ends with.
 */
#include "converter/rules/error_codes.h"

namespace rules {

platform::ExitStatus exitStatusOf(ErrorCode code) {
  // Without this case the cast below would end a shown tag report with 8 instead of success.
  if (code == ErrorCode::kTagReportShown) return platform::status::kSuccess;
  return static_cast<platform::ExitStatus>(code);
}

// colorTableFile is used for error 13 alone, so callers with other codes can pass an empty view.
std::string errorMessage(ErrorCode code, std::string_view colorTableFile) {
  switch (code) {
    case ErrorCode::kFileNotFound: return "   Errcode 7: File not found";
    case ErrorCode::kTagReportShown: return " ";
    case ErrorCode::kIncorrectOutputSize:
      return "   Errcode 9: Incorrect output size. Format is in inches /S21X35\" with no spaces";
    case ErrorCode::kNotCmyk: return "   Errcode 10: File is not CMYK Format";
    case ErrorCode::kCompressed: return "   Errcode 11: Compressed Tiff not yet supported";
    case ErrorCode::kParameterFileNotFound: return "   Errcode 12: Parameter file not found";
    case ErrorCode::kInvalidColorTable:
      return "   Errcode 13: " + std::string(colorTableFile) + " is not a valid ColorTable.";
  }
  return "";
}

}  // namespace rules
