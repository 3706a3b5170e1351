/*
 * Wraps small DOS and machine services for the rest of the program. Failures are reported through
 * shared state: DosErrorText and TryGetMem put a German message in LastErrorText, and TryGetMem
 * also raises OutOfMemory. The time functions read the DOS clock, and SetAppTitle reaches Windows
 * through DPMI and the multiplex interrupt.
 */
#include "store/services.h"

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/image_desc.h"

namespace store {

bool OutOfMemory = false;

bool DosErrorText(int16_t code) {
  if (code == 0) return false;
  switch (code) {
    case 2:
      LastErrorText = "Datei nicht gefunden"_cp437.Str();
      break;
    case 3:
      LastErrorText = "Pfad nicht gefunden"_cp437.Str();
      break;
    case 5:
    case 162:
      LastErrorText = "Zugriff verweigert"_cp437.Str();
      break;
    case 8:
      LastErrorText = "Nicht genügend Speicher"_cp437.Str();
      break;
    case 15:
      LastErrorText = "Ungültiges Laufwerk"_cp437.Str();
      break;
    case 18:
      LastErrorText = "Keine weiteren Dateien"_cp437.Str();
      break;
    case 19:
    case 150:
      LastErrorText = "Disk schreibgeschützt"_cp437.Str();
      break;
    case 100:
      LastErrorText = "Lesefehler"_cp437.Str();
      break;
    case 101:
      LastErrorText = "Schreibfehler - Disk voll?"_cp437.Str();
      break;
    case 105:
      LastErrorText = "Schreiben in Datei nicht möglich"_cp437.Str();
      break;
    case 152:
      LastErrorText = "Laufwerk nicht bereit"_cp437.Str();
      break;
    default:
      // Other numbers appear as they are: 7 gives "DOS-Fehler Nr. 7".
      LastErrorText = "DOS-Fehler Nr. "_cp437.Str() + IntToStr(code);
  }
  return true;
}

// On failure block is null. A later success does not clear OutOfMemory.
bool TryGetMem(void*& block, uint32_t size) {
  machine::Heap& heap = machine::Machine::Current().ProgramHeap();
  block = heap.LargestFreeBlock() >= size ? heap.Allocate(size) : nullptr;
  if (!block) {
    LastErrorText = "Nicht genügend Speicher"_cp437.Str();
    OutOfMemory = true;
    return false;
  }
  return true;
}

void FreeMem(void* block) {
  if (block) machine::Machine::Current().ProgramHeap().Free(block);
}

PString UpperStr(PString s) {
  for (char& c : s) c = UpCase(c);
  return s;
}

PString IntToStr(int32_t value) { return std::to_string(value); }

// 01:02:03.04 gives 360000 + 12000 + 300 + 4 = 372304. The value falls back to 0 at midnight, so
// differences across it turn negative.
int32_t TimeHundredths() {
  machine::DosTime t = machine::Machine::Current().Dos().GetTime();
  return t.hour * 360000 + t.minute * 6000 + t.second * 100 + t.hundredths;
}

void SetAppTitle(const PString& title) {
  machine::Machine& m = machine::Machine::Current();
  machine::Registers block;
  block.ax = 0x0100;  // a block of conventional memory for the text
  // Paragraphs of 16 bytes, rounded up with the closing zero: 15 characters need 1, 16 need 2.
  block.bx = static_cast<uint16_t>((title.size() + 1 + 15) / 16);
  m.Intr(0x31, block);
  // Without the block the title simply stays as it was.
  if (block.Carry()) return;
  const uint16_t selector = block.dx;
  machine::Segment text = m.Selector(selector);
  text.WriteBlock(0, title.data(), title.size());
  text.Write8(static_cast<uint32_t>(title.size()), 0);
  machine::Registers r;
  r.ax = 0x168E;
  r.dx = 0;
  r.es = selector;
  r.di = 0;
  m.Intr(0x2F, r);
  machine::Registers free;
  free.ax = 0x0101;
  free.dx = selector;
  m.Intr(0x31, free);
}

void WaitMs(int32_t ms) {
  machine::DosServices& dos = machine::Machine::Current().Dos();
  // Whole hundredths only: 25 ms waits 2 steps, less than 10 ms returns at once.
  int32_t steps = ms / 10;
  int last = dos.GetTime().hundredths;
  while (steps > 0) {
    int now = dos.GetTime().hundredths;
    if (now != last) {
      // Adding 100 carries the count over the full second: from 98 to 3 is 5 steps. A gap of a
      // whole second or more between two readings counts only its remainder.
      steps -= (now - last + 100) % 100;
      last = now;
    }
  }
}

}  // namespace store
