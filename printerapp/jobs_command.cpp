/*
 * Fetches a printer's jobs over IPP and prints one line for each. The server is reached either
 * through the URI the user gave or through the local server, where the printer's name is turned
 * into its resource path. Both ways leave a connection, a path and a URI for one common request.
 * Text that comes from clients is cleaned just before it is printed.
 */
#include "printerapp/jobs_command.h"

#include <dlfcn.h>
#include <pappl/pappl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace printerapp {
namespace {

// PAPPL's connection of its sub-commands to the server (starting a private
// one when none runs), where PAPPL has it.
using Connect = http_t*(const char* baseName, bool autoStart);

http_t* connectToServer(const char* baseName) {
  // The function is looked up at run time, so the program also links and runs with a PAPPL that
  // does not export it; then the sockets below are tried.
  if (auto* connect = reinterpret_cast<Connect*>(dlsym(RTLD_DEFAULT, "_papplMainloopConnect")))
    return connect(baseName, true);
  // The server's socket, where PAPPL puts it.
  const std::string own = std::string(papplGetTempDir()) + "/" + baseName + std::to_string(getuid()) + ".sock";
  const std::string root = std::string("/run/") + baseName + ".sock";
  // The user's own server comes before the system's: for user 1000 the first name ends in
  // "1000.sock", the second has no number.
  for (const auto& socket : {own, root}) {
    if (http_t* http =
            httpConnect2(socket.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr))
      return http;
  }
  std::fprintf(stderr, "%s: No server is running.\n", baseName);
  return nullptr;
}

std::string defaultPrinter(http_t* http) {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  ipp_t* response = cupsDoRequest(http, request, "/ipp/system");
  // After a failed request the response is null; the libcups getters take that and give a null
  // name, which becomes an empty string.
  const char* name = ippGetString(ippFindAttribute(response, "printer-name", IPP_TAG_NAME), 0, nullptr);
  std::string result = name ? name : "";
  ippDelete(response);
  return result;
}

}  // namespace

std::string terminalSafe(const std::string& text) {
  std::string safe;
  safe.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // As a signed char, the bytes of a letter such as "ü" would be negative and count as control
    // characters below.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) {
      safe += '?';
    } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      safe += '?';
      // The pair is one character and becomes one "?": C2 9B is replaced, while C2 A0, a no-break
      // space, is kept.
      ++i;
    } else {
      safe += text[i];
    }
  }
  return safe;
}

int listJobs(const char* baseName, int numOptions, cups_option_t* options, int numFiles, char** files, void* data) {
  (void)files, (void)data;
  if (numFiles > 0) {
    std::fprintf(stderr, "%s: Sub-command 'jobs' does not accept files.\n", baseName);
    return 1;
  }
  http_t* http = nullptr;
  std::string resource;
  std::string printerUri;
  if (const char* uri = cupsGetOption("printer-uri", numOptions, options)) {
    char scheme[32], user[256], host[256], path[1024];
    int port = 0;
    // The connection is tried only when the URI could be taken apart, as host, port and path are
    // not usable otherwise.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host, sizeof host, &port,
                        path, sizeof path) < HTTP_URI_STATUS_OK ||
        !(http = httpConnect2(host, port, nullptr, AF_UNSPEC,
                              std::strcmp(scheme, "ipps") ? HTTP_ENCRYPTION_IF_REQUESTED : HTTP_ENCRYPTION_ALWAYS, 1,
                              30000, nullptr))) {
      std::fprintf(stderr, "%s: Unable to connect to '%s': %s\n", baseName, uri, cupsLastErrorString());
      return 1;
    }
    resource = path;
    printerUri = uri;
  } else {
    if (!(http = connectToServer(baseName))) return 1;
    const char* name = cupsGetOption("printer-name", numOptions, options);
    const std::string printer = name ? name : defaultPrinter(http);
    if (printer.empty()) {
      std::fprintf(stderr, "%s: No default printer available.\n", baseName);
      httpClose(http);
      return 1;
    }
    // PAPPL's printer paths: characters that a path cannot hold become "_",
    // and runs of "_" one, none at the end.
    std::string path;
    for (const char c : printer) {
      const char at = static_cast<unsigned char>(c) <= ' ' || std::strchr("\177/\\'\"?#", c) ? '_' : c;
      // A "_" is dropped when the path already ends in one: "Plotter #2" becomes "Plotter_2". The
      // loop after this takes off one left at the end, so "Roll?" becomes "Roll".
      if (at != '_' || path.empty() || path.back() != '_') path += at;
    }
    while (!path.empty() && path.back() == '_') path.pop_back();
    resource = "/ipp/print/" + path;
    char localUri[1024];
    // Port 0 leaves the port out of the URI. It only names the printer in the request; the
    // connection is already open.
    httpAssembleURI(HTTP_URI_CODING_ALL, localUri, sizeof localUri, "ipp", nullptr, "localhost", 0, resource.c_str());
    printerUri = localUri;
  }

  static const char* const kAttributes[] = {"job-id", "job-name", "job-originating-user-name", "job-state"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(sizeof kAttributes / sizeof kAttributes[0]), nullptr, kAttributes);
  // cupsDoRequest frees the request, so only the response is deleted below.
  ipp_t* response = cupsDoRequest(http, request, resource.c_str());
  // The loop has no step of its own: both the skip and the inner loop move on to the next
  // attribute.
  for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;) {
    if (ippGetGroupTag(attribute) != IPP_TAG_JOB) {
      attribute = ippNextAttribute(response);
      continue;
    }
    int id = 0, state = IPP_JSTATE_PENDING;
    std::string name = "(none)", user = "(unknown)";
    // Jobs are divided by a separator that belongs to no group and has no name. Stopping at it
    // keeps two jobs apart and keeps a null name from strcmp.
    for (; attribute && ippGetGroupTag(attribute) == IPP_TAG_JOB; attribute = ippNextAttribute(response)) {
      const char* attributeName = ippGetName(attribute);
      const char* text = ippGetString(attribute, 0, nullptr);
      if (!std::strcmp(attributeName, "job-id")) id = ippGetInteger(attribute, 0);
      if (!std::strcmp(attributeName, "job-state")) state = ippGetInteger(attribute, 0);
      if (!std::strcmp(attributeName, "job-name") && text) name = text;
      if (!std::strcmp(attributeName, "job-originating-user-name") && text) user = text;
    }
    std::printf("%d %-12s %-16s %s\n", id, ippEnumString("job-state", state), terminalSafe(user).c_str(),
                terminalSafe(name).c_str());
  }
  // Noted before the response is deleted. A printer without jobs is no failure: nothing is printed
  // and the result is 0.
  const bool failed = !response;
  if (failed) std::fprintf(stderr, "%s: Unable to get the jobs: %s\n", baseName, cupsLastErrorString());
  ippDelete(response);
  httpClose(http);
  return failed ? 1 : 0;
}

}  // namespace printerapp
