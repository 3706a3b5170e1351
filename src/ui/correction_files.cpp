#include "ui/correction_files.h"

#include <string_view>

#include "process/colour_correction.h"
#include "store/channels.h"
#include "store/files.h"
#include "store/image_desc.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/text_output.h"

namespace ui {

store::PString CorrectionDirectory;

namespace {

using store::PString;

PString DirectoryOf(const PString& path) {
  PString directory, name, extension;
  store::SplitPath(path, directory, name, extension);
  return directory;
}

PString CorrectionName(const PString& directory, const PString& imageFileName) {
  PString imageDirectory, name, extension;
  store::SplitPath(imageFileName, imageDirectory, name, extension);
  return directory + name + ".QCC";
}

// Asks for the name in a window of its own and runs the file operation;
// its error is shown in the window until a key is pressed.
template <typename Operation>
bool InFileWindow(std::string_view title, PString& name, bool forWriting, Operation operation) {
  DialogSave save;
  OpenDialog(save, title, 44, 6, true, store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  bool done = false;
  if (AskFileName(name, forWriting, store::ImageChannel)) {
    store::LastErrorText.clear();
    done = operation(name);
    if (!done) {
      WriteMessageLine(store::LastErrorText);
      PressAnyKey();
    }
  }
  CloseDialog(save);
  return done;
}

}  // namespace

bool SaveCorrectionDialog(const PString& imageFileName) {
  PString name = CorrectionName(DirectoryOf(imageFileName), imageFileName);
  return InFileWindow("Farbkorrektur speichern", name, true, process::SaveCorrectionFile);
}

bool LoadCorrectionDialog(const PString& imageFileName) {
  const PString directory =
      CorrectionDirectory.empty() ? DirectoryOf(imageFileName) : CorrectionDirectory;
  PString name = CorrectionName(directory, imageFileName);
  return InFileWindow("Farbkorrektur laden", name, false, [](const PString& chosen) {
    CorrectionDirectory = DirectoryOf(chosen);
    if (!process::LoadCorrectionFile(chosen)) return false;
    // The tables follow the values the file holds (a file may mark its
    // tables as stale, or hold tables its values do not give).
    process::BuildAllTables();
    return true;
  });
}

}  // namespace ui
