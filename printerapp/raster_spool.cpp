#include "printerapp/raster_spool.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dos/host_file.h"

namespace printerapp {
namespace {

std::mutex problemsMutex;
// Jobs whose document did not arrive whole, by address and number.
std::map<std::pair<pappl_job_t*, int>, std::string> problems;

void markProblem(pappl_job_t* job, const std::string& why) {
  std::lock_guard lock(problemsMutex);
  problems[{job, papplJobGetID(job)}] = why;
}

// The answer to Print-Job and Send-Document: the job's description, as
// PAPPL gives it for the other formats.
void answerWithJob(pappl_client_t* client, pappl_job_t* job) {
  papplClientRespondIPP(client, IPP_STATUS_OK, nullptr);
  ipp_t* response = papplClientGetResponse(client);
  for (const char* name : {"job-id", "job-uri"})
    if (ipp_attribute_t* attribute = papplJobGetAttribute(job, name)) ippCopyAttribute(response, attribute, 0);
  const ipp_jstate_t state = papplJobGetState(job);
  ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", static_cast<int>(state));
  const char* reason = "none";
  const char* message = "Job pending.";
  if (state == IPP_JSTATE_PROCESSING) {
    reason = "job-printing", message = "Job printing.";
  } else if (state == IPP_JSTATE_HELD) {
    message = "Job held.";
    if (papplJobGetReasons(job) & PAPPL_JREASON_JOB_HOLD_UNTIL_SPECIFIED) reason = "job-hold-until-specified";
  } else if (state >= IPP_JSTATE_CANCELED) {
    message = state == IPP_JSTATE_CANCELED ? "Job canceled." : "Job ended.";
  }
  ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "job-state-message", nullptr, message);
  ippAddString(response, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, reason);
}

}  // namespace

bool spoolsDocument(pappl_job_t* job) {
  const char* format = papplJobGetFormat(job);
  return format && (!std::strcmp(format, "image/pwg-raster") || !std::strcmp(format, "image/urf"));
}

void spoolDocument(pappl_client_t* client, pappl_job_t* job, SubmitFile submit) {
  http_t* http = papplClientGetHTTP(client);
  char filename[1024];
  auto spool = platform::adoptHostFile(papplJobOpenFile(job, filename, sizeof filename, nullptr, nullptr, "w"), false);
  std::string problem;
  if (!spool) problem = std::string("The spool folder took no file: ") + std::strerror(errno);

  std::vector<char> buffer(64 * 1024);
  size_t total = 0;
  ssize_t got;
  while ((got = httpRead2(http, buffer.data(), buffer.size())) > 0) {
    if (!problem.empty()) continue;  // the rest of the request is read and dropped
    if (spool->write(buffer.data(), static_cast<int32_t>(got)) != got) {
      problem = std::string("The spool folder took no more of the document: ") + std::strerror(errno);
      continue;
    }
    total += static_cast<size_t>(got);
  }
  // A connection that closes early ends the body like its end would; the
  // error it left tells the two apart.
  if ((got < 0 || httpError(http) != 0) && problem.empty())
    problem = "The document did not arrive whole: the client stopped sending after " + std::to_string(total) + " bytes";
  if (spool && !spool->close() && problem.empty())
    problem = std::string("The spool folder did not keep the document: ") + std::strerror(errno);
  if (!spool) {
    // Nothing to queue: PAPPL's own answer for a spool file it cannot make.
    papplClientRespondIPP(client, IPP_STATUS_ERROR_INTERNAL, "%s.", problem.c_str());
    papplJobSetMessage(job, "%s", problem.c_str());
    papplJobCancel(job);
    return;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Received %lu bytes of document data.", static_cast<unsigned long>(total));
  if (!problem.empty()) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", problem.c_str());
  // A job cancelled while its document came has nothing more to do.
  if (papplJobIsCanceled(job)) {
    platform::removeHostFile(filename);
  } else {
    // The filter takes the problem when the job runs.
    if (!problem.empty()) markProblem(job, problem);
    submit(job, filename);
  }
  answerWithJob(client, job);
}

std::string takeSpoolProblem(pappl_job_t* job) {
  std::lock_guard lock(problemsMutex);
  const auto found = problems.find({job, papplJobGetID(job)});
  if (found == problems.end()) return {};
  std::string why = std::move(found->second);
  problems.erase(found);
  return why;
}

}  // namespace printerapp
