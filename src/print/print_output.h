// The output channel of a print job: a print file or a printer port, the
// sends with their error questions, the abort check, and the files sent
// before and after each job.
//
// A print file is written under a temporary name and takes its own name
// only when the job is closed successfully, so a failed or aborted job
// leaves no half file behind.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/pstring.h"

namespace print {

using store::PString;

// Full paths of the files sent before and after each job (empty = none).
extern PString PrePrintName;
extern PString PostPrintName;
// Set when the job was aborted; every later send does nothing.
extern bool PrintAborted;
// When a write accepts nothing, AbortHook decides instead of the question
// "Ausgabe nicht möglich - ignorieren" (off unless a caller sets it).
extern bool SkipOutputQuestion;

// Opens the named file or port ("LPT1" ... "COM2") and, for the printer
// ports, asks about a printer that is not ready. LPT1-LPT3 are written
// byte by byte through the printer BIOS, everything else by DOS writes.
// False with LastErrorText (or PrintAborted) set.
bool OpenPrintOutput(const PString& name);
// Sends the bytes, retrying while the output takes nothing until the user
// gives the bytes up or aborts; does nothing once the job is aborted.
void PrintSend(std::string_view bytes);
// PrintSend for raster data, with the abort check every 16 blocks and
// before large ones; false when the job is aborted.
bool PrintSendRaw(const void* data, uint32_t count);
// Ends the job: the print file gets its name (or is deleted after a
// failure or an abort). False when anything failed.
bool ClosePrintOutput();
// True when the job is aborted or the user chose to abort it now.
bool PrintAbortCheck();

void SendPrePrint();
void SendPostPrint();

// Start-up: the two file names in the program's directory.
void PrinterStartup();

}  // namespace print
