// The writer side of the printer helper service's pipe: one fixed record per connection,
// no reply.
#pragma once

#include <cstddef>
#include <cstdint>

#include "helper_pipe_record.h"

// The most one record may take, from opening the pipe (a busy pipe is waited for within it) to
// the service letting go of the connection once it has served the record.
constexpr unsigned kHelperPipeRecordMs = 5000;

// The pipe's name: "\\.\pipe\ORVIK_TELVUS_HELPER\V2.0".
const char* HelperPipeName();

// Fills a record. False (record untouched) for null texts or texts that do not fit their
// fields with the terminator.
bool BuildHelperPipeRecord(uint16_t code, const char* driver, const char* port, HelperPipeRecord* record);

// Opens the pipe, writes one record and waits for the service to let go of it, all within
// kHelperPipeRecordMs (the library's stop ends the waits sooner), then closes; a record not
// sent is logged. Records go one at a time, in
// the order asked, and a due clear record (below) goes before any other.
// 1 once the whole record is in the pipe; 0 when the pipe cannot be opened or the record not
// written in time (a missing helper service is normal) or the texts do not fit.
int HelperPipeSend(uint16_t code, const char* driver, const char* port);

// The clear record is due once per start of the library: marking it due never waits; sending
// it starts an automation thread that sends it, so that no caller waits for the service (when
// no thread can be made it is sent on the calling thread). Nothing is started when none is due.
void MarkHelperClearDue();
void SendDueHelperClearInBackground();
