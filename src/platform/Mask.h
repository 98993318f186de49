// Edit masks: the pattern an input control holds text to, and the display of a stored value
// through that pattern.
//
// A mask is up to three sections separated by ";": the pattern; whether stored values keep
// the pattern's literal characters ("0": they do not; any other flag, or no section: they
// do); and the character that marks an open position while editing (default "_").
// Pattern characters:
//   L l A a C c 0 9 #   a position the value fills (letter, letter or digit, any character,
//                       digit, digit or sign; upper case required, lower case optional)
//   >  <  <>            later positions in upper case, in lower case, as typed
//   !                   blanks lead instead of trail (ignored when displaying)
//   :  /                the time and date separators of the format settings
//   _                   a blank
//   \x                  the character x itself
//   anything else       itself
#pragma once

#include "Types.h"

namespace ledgora {

struct TEditMaskParts {
  String Pattern;
  bool SaveLiterals = true;
  WideChar Blank = u'_';
};

TEditMaskParts SplitEditMask(StringView EditMask);

// Value laid into the pattern: literals placed, case applied, positions the value leaves
// open shown as blanks; characters beyond the pattern's positions are dropped. When the mask
// saves literals, a value character equal to the literal at its place is that literal.
String FormatMaskText(StringView EditMask, StringView Value);

}  // namespace ledgora
