/*
 * Runs the print window from the questions to the finished output. PrintDialog collects a PrintJob
 * through AskLayout and AskPrintFile, and DispatchPrint copies it into the job type of the driver
 * that Settings.printer selects. Answers are also written to the global Settings, some of them as
 * defaults for the next print. On the way out the window is closed and SeekImageEnd is called,
 * whether or not anything was printed.
 */
#include "print/print_dialog.h"

#include <cstdio>
#include <string>

#include "machine/cp437.h"
#include "print/column_graphics.h"
#include "print/page_layout.h"
#include "print/pcl.h"
#include "print/postscript.h"
#include "print/printers.h"
#include "process/colour_correction_apply.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/files.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/services.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/menu.h"
#include "ui/real48.h"
#include "ui/text_output.h"

namespace print {
namespace {

// The value is written back even after Esc, so callers must look at the result before using it.
bool AskReal(std::string_view prompt, double& value) {
  ui::Real48 r = ui::DoubleToReal48(value);
  bool cancelled = false;
  ui::InputReal(prompt, r, cancelled);
  value = ui::Real48ToDouble(r);
  return !cancelled;
}

// Questions of the driver, asked in the print window.
bool AskInPrintWindow(std::string_view question) {
  bool answer = false;
  ui::AskYesNo(question, answer, store::ImageChannel);
  return answer;
}

// The print file's name, asked until it is new or may be replaced; false
// after Esc.
bool AskPrintFile(const PString& imageFileName, PString& name) {
  PString directory, base, extension;
  store::SplitPath(imageFileName, directory, base, extension);
  // With "?" as directory, C:\PICS\CAT.TIF suggests C:\PICS\CAT.PRN; otherwise the remembered
  // directory and extension are joined to the image's base name.
  name = Settings.fileDirectory == "?" ? directory + base + ".PRN"
                                       : Settings.fileDirectory + base + Settings.fileExtension;
  for (;;) {
    bool cancelled = false;
    ui::InputText("Name der Druckdatei: ", 38, name, cancelled);
    if (cancelled) return false;
    // The entered parts replace the "?", so the next print suggests the same directory and
    // extension.
    store::SplitPath(name, Settings.fileDirectory, Settings.fileName, Settings.fileExtension);
    // The question comes up only for an existing file; after a no, the loop offers the same name
    // for editing.
    if (!store::FileExists(name) || store::AskHook("Vorhandene Datei überschreiben"_cp437))
      return true;
  }
}

// The order of the questions matters: orientation gives the area, area and stretch give the width,
// the width gives the height, and both sizes give the offsets. Esc at a later question leaves the
// Settings already changed as they are.
bool AskLayout(PrintJob& job) {
  const store::ImageDescRecord& d = store::ImageDesc;
  const uint8_t printer = Settings.printer;
  job.rotation = 0;
  // Only the PostScript printers are asked; the others print upright with rotation 0.
  if (printer == 1 || printer == 2) {
    // An image wider than high suggests Q. An empty answer or another letter counts as upright.
    PString answer = d.Width > d.Height ? "Q" : "H";
    bool cancelled = false;
    ui::InputText("[H]och- oder [Q]uerformat: ", 1, answer, cancelled);
    if (cancelled) return false;
    job.rotation = !answer.empty() && store::UpCase(answer[0]) == 'Q' ? 90 : 0;
  }
  const bool landscape = job.rotation == 90;
  // Zero is refused, as it would make the height zero and DefaultWidth divides by it.
  if (!AskReal("Streckungsfaktor", Settings.stretch) || Settings.stretch == 0) return false;
  const PrintableArea area = AreaOf(Settings, CurrentPaper(), landscape);
  job.widthMm = DefaultWidth(area, Settings.stretch, d.Width, d.Height);
  if (!AskReal("Bildbreite in mm", job.widthMm) || job.widthMm == 0) return false;
  job.heightMm = HeightFor(job.widthMm, Settings.stretch, d.Width, d.Height);
  char height[32];
  std::snprintf(height, sizeof height, "%8.2f", job.heightMm);
  ui::WriteLine("->Bildhöhe in mm: "_cp437.Str() + height);
  ui::WriteLine("Verschiebung der linken oberen Bild-");
  ui::WriteLine("ecke gegen linke untere Seitenecke:");
  Offsets o = CentredOffsets(Settings, area, job.widthMm, job.heightMm, landscape);
  if (!AskReal("X-Offset (mm)", o.x) || !AskReal("Y-Offset (mm)", o.y)) return false;
  // Settings keep the offsets as they were typed; only the job gets the turned ones, so the turn
  // has to come after this.
  Settings.imageWidth = job.widthMm, Settings.imageHeight = job.heightMm;
  Settings.offsetX = o.x, Settings.offsetY = o.y;
  if (landscape) o = TurnedOffsets(o, CurrentPaper());
  job.xMm = o.x, job.yMm = o.y;
  bool cancelled = false;
  ui::InputWord("Kopien", Settings.copies, cancelled);
  job.copies = Settings.copies;
  return !cancelled;
}

}  // namespace

// The flags of each driver's job stay at their default 7, so every call prints a complete job with
// start and end.
bool DispatchPrint(const PrintJob& job) {
  const uint8_t printer = Settings.printer;
  if (printer == 1 || printer == 2) {
    PsJob ps;
    ps.title = job.title;
    ps.output = job.output;
    ps.copies = job.copies;
    ps.colour = printer == 2;
    ps.widthMm = job.widthMm, ps.heightMm = job.heightMm;
    ps.xMm = job.xMm, ps.yMm = job.yMm, ps.rotation = job.rotation;
    ps.paper = CurrentPaper().name;
    return PrintPostScript(ps);
  }
  if (IsPclPrinter(printer)) {
    PclJob pcl;
    pcl.output = job.output;
    pcl.copies = job.copies;
    pcl.widthMm = job.widthMm, pcl.heightMm = job.heightMm, pcl.xMm = job.xMm, pcl.yMm = job.yMm;
    pcl.paper = Settings.paper;
    // The PCL and column drivers need the height because yMm is measured from the bottom edge.
    pcl.paperHeightMm = CurrentPaper().height;
    return PrintOnPclPrinter(printer, pcl);
  }
  if ((printer >= 14 && printer <= 20) || printer == 23 || printer == 24) {
    ColumnJob cj;
    cj.output = job.output;
    cj.copies = job.copies;
    cj.widthMm = job.widthMm, cj.heightMm = job.heightMm;
    cj.xMm = job.xMm, cj.yMm = job.yMm;
    cj.paperHeightMm = CurrentPaper().height;
    return PrintColumnGraphics(printer, cj);
  }
  store::LastErrorText = "Drucker nicht unterstützt."_cp437;
  return false;
}

// changed tells whether a colour correction was applied to the image, not whether printing
// succeeded; it stays false after Esc.
void PrintDialog(const PString& imageFileName, bool& changed) {
  changed = false;
  const uint8_t printer = Settings.printer;
  // The range check keeps an unknown printer number from reading past the name table.
  const std::string_view name = printer < kPrinterCount ? kPrinterNames[printer] : "";
  ui::DialogSave save;
  ui::OpenDialog(save, "Drucken "_cp437.Str() + std::string(name), 40, 15, true,
                 store::ImageChannel);
  ui::UseDialogColour(ui::DialogColour::kText);
  if (printer == 0) {
    ui::WriteLine("Kein Drucker definiert!");
    ui::PressAnyKey();
    ui::CloseDialog(save);
    process::SeekImageEnd();
    return;
  }
  ui::WriteLine("Abbruch mit [Esc]");
  PrintJob job;
  job.title = imageFileName;
  bool go = AskLayout(job);
  if (go) {
    // Output numbers outside the table are treated as a file, which also keeps the index below in
    // range.
    if (Settings.output == kOutputFile || Settings.output >= kOutputCount)
      go = AskPrintFile(imageFileName, job.output);
    else
      job.output = PString(kOutputNames[Settings.output]);
  }
  if (go) {
    ui::WriteLine("Ausgabe läuft..."_cp437);
    // Replaced only around the driver's run; the overwrite question in AskPrintFile still goes
    // through the previous hook.
    const store::AskProc previous = store::AskHook;
    store::AskHook = AskInPrintWindow;
    // A pending colour correction is printed as part of the image; the
    // drivers read the rows from the channel's position on.
    changed = process::ApplyPendingCorrection();
    // Must follow the correction and precede the driver: PrintPclFrame takes the position it finds
    // as the first row of every copy.
    store::Channels[store::ImageChannel].ChannelSeek(store::ImageStart);
    const bool printed = DispatchPrint(job);
    store::AskHook = previous;
    // A stop by the user that leaves no error text closes the window without a message.
    if (!printed && !store::LastErrorText.empty()) {
      ui::WriteLine(store::LastErrorText);
      ui::PressAnyKey();
    }
  }
  ui::CloseDialog(save);
  process::SeekImageEnd();
}

}  // namespace print
