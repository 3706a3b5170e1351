// The dialogs "Farbkorrektur speichern" and "Farbkorrektur laden": the
// current colour correction written to or read from a ".QCC" file whose
// name the user confirms.
#pragma once

#include "store/pstring.h"

namespace ui {

// The directory of the correction file loaded last (empty before the
// first); the load dialog proposes it.
extern store::PString CorrectionDirectory;

// Proposes the image's name with ".QCC" in the image's directory. True
// when the file was written.
bool SaveCorrectionDialog(const store::PString& imageFileName);
// Proposes the image's name with ".QCC" in CorrectionDirectory (the
// image's directory before a first load). True when a correction was
// loaded (its tables built from its values); a failed load leaves the
// correction as it was.
bool LoadCorrectionDialog(const store::PString& imageFileName);

}  // namespace ui
