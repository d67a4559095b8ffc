/*
 * Loads and saves the server's state through PAPPL, with an edited copy of the text where jobs
 * were interrupted. Loading first clears unfinished files, then reads the text, and hands PAPPL
 * either the file itself or the copy. Saving writes a new file and commits it to the path. Copies
 * and new files share the prefix that the clean-up removes, so the clean-up must come before the
 * copy is made.
 */
#include "printerapp/state_file.h"

#include <cstdlib>

#include "platform/dos/host_file.h"

namespace printerapp {
namespace {

// Larger than any state of printers and job history this server keeps.
constexpr size_t kMostStateBytes = 64u << 20;

// A "Job" line as PAPPL writes it: the word, then name="value" pairs with
// backslashes and quotes escaped.
std::string jobLine(int count, cups_option_t* options) {
  std::string line = "Job";
  for (int i = 0; i < count; ++i) {
    line += std::string(" ") + options[i].name + "=\"";
    // A value such as a "b" is written a \"b\", so that parsing the line again gives the same
    // value.
    for (const char* c = options[i].value; *c; ++c) {
      if (*c == '\\' || *c == '"') line += '\\';
      line += *c;
    }
    line += '"';
  }
  return line;
}

}  // namespace

std::string requeueInterruptedJobs(const std::string& text, int& requeued) {
  requeued = 0;
  std::string out;
  out.reserve(text.size());
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at the end of the text, and none is added to it below.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t word = line.find_first_not_of(" \t");
    // Leading blanks are allowed and kept; lines that are not jobs pass through unchanged.
    if (word != std::string::npos && line.compare(word, 4, "Job ") == 0) {
      cups_option_t* options = nullptr;
      const int count = cupsParseOptions(line.c_str() + word + 4, 0, &options);
      const char* state = cupsGetOption("state", count, options);
      if (state && std::strtol(state, nullptr, 10) == IPP_JSTATE_PROCESSING) {
        cups_option_t* changed = options;
        // The option is replaced, not added twice: state="5" becomes state="3". The call may move
        // the array, so from here on only the returned pointer may be used and freed.
        const int changedCount = cupsAddIntegerOption("state", IPP_JSTATE_PENDING, count, &changed);
        line = line.substr(0, word) + jobLine(changedCount, changed);
        options = changed;
        cupsFreeOptions(changedCount, options);
        ++requeued;
      } else {
        cupsFreeOptions(count, options);
      }
    }
    out += line;
    if (end < text.size()) out += '\n';
  }
  return out;
}

bool loadStateFile(pappl_system_t* system, const std::string& path) {
  // New state files that a crash or a kill left unfinished.
  platform::removeFilesNamedAfter(path + ".");

  const auto bytes = platform::readHostFile(path, kMostStateBytes);
  if (!bytes) return false;
  // Too large to look through: PAPPL reads it as it is.
  if (bytes->size() > kMostStateBytes) return papplSystemLoadState(system, path.c_str());
  int requeued = 0;
  const std::string text = requeueInterruptedJobs(std::string(bytes->begin(), bytes->end()), requeued);
  // With nothing to requeue, the file is loaded directly and no copy is written.
  if (requeued == 0) return papplSystemLoadState(system, path.c_str());
  papplLog(system, PAPPL_LOGLEVEL_WARN, "%d job%s printing when the server stopped, queued again.", requeued,
           requeued == 1 ? " was" : "s were");
  auto copy = platform::newFileNamedAfter(path + ".");
  // A copy that cannot be written whole is not used: the original is loaded instead, its
  // interrupted jobs still marked as processing.
  if (!copy || copy->write(text.data(), static_cast<int32_t>(text.size())) != static_cast<int32_t>(text.size()) ||
      !copy->close())
    return papplSystemLoadState(system, path.c_str());
  return papplSystemLoadState(system, copy->hostPath().c_str());
}

bool saveStateFile(pappl_system_t* system, const std::string& path) {
  auto next = platform::newFileNamedAfter(path + ".");
  if (!next) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Cannot make a new state file beside '%s'.", path.c_str());
    return false;
  }
  // PAPPL writes by file name; if it fails, nothing is committed and the old state stays in place.
  if (!papplSystemSaveState(system, next->hostPath().c_str())) return false;
  if (!next->commitTo(path)) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Cannot put the new state in place of '%s'.", path.c_str());
    return false;
  }
  return true;
}

}  // namespace printerapp
