#pragma once
// Raster documents (PWG and Apple raster) from clients are spooled like
// every other format and printed from the file (printRasterFile in
// printing.h), not read from the client's connection while the printer
// prints as PAPPL does: a job that arrives while the printer is busy then
// waits in the queue instead of being refused with server-error-busy, and
// a client that stalls or goes away mid-document holds its own connection,
// never the printer.
#include <pappl/pappl.h>

#include <string>

namespace printerapp {

// PAPPL's step that queues a job once its document is there.
using SubmitFile = void (*)(pappl_job_t* job, const char* filename);

// Whether a job's document is spooled here (its format is raster).
bool spoolsDocument(pappl_job_t* job);

// Reads the document of the client's request into the spool, queues the
// job with `submit` and answers the request with the job's attributes. A
// document that does not arrive whole (the client went away, the spool
// took no more) is queued all the same and marked, so that the job ends
// aborted with the reason when it is printed.
void spoolDocument(pappl_client_t* client, pappl_job_t* job, SubmitFile submit);

// Why the job's document did not arrive whole ("" when it did); asking
// forgets it.
std::string takeSpoolProblem(pappl_job_t* job);

}  // namespace printerapp
