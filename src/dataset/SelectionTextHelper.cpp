// TSelectionTextHelper: building a report's selection text line by line.
#include "SelectionTextHelper.h"

#include "BaseFiltSort.h"
#include "StringList.h"
#include "SysUtils.h"

namespace ledgora {

void TSelectionTextHelper::AddTextToSelection(String& aSelectionText, const String& aNewText) {
  if (!aSelectionText.empty() && !aNewText.empty()) aSelectionText += u'\r';
  aSelectionText += aNewText;
}

void TSelectionTextHelper::AddStringsToSelection(String& aSelectionText, const TStringList& aStrings) {
  if (aStrings.Count() == 0) {
    aSelectionText.clear();
    return;
  }
  // TrimRight drops every character up to blank, line breaks included.
  aSelectionText = TrimRight(aStrings.GetText()) + u"\r";
}

void TSelectionTextHelper::AddToText(String& aText, const String& aMiddle, const String& aTail) {
  if (!aTail.empty()) aText += aMiddle + aTail;
}

void TSelectionTextHelper::AddToText(String& aText, const String& aMiddle, Integer aTail) {
  AddToText(aText, aMiddle, IntegerToString(aTail));
}

String TSelectionTextHelper::CombineText(const String& aHead, const String& aMiddle, const String& aTail) {
  return aTail.empty() ? String() : aHead + aMiddle + aTail;
}

String TSelectionTextHelper::IntegerToString(Integer aNumber) { return aNumber == 0 ? String() : IntToStr(aNumber); }

void TSelectionTextHelper::AddRangeTextToSelection(String& aSelectionText, const String& aRecordName,
                                                   const String& aFromText, const String& aToText,
                                                   const TBaseFiltSort* aFilter) {
  String line;
  if (!aFromText.empty() || !aToText.empty()) {
    line = aRecordName;
    AddToText(line, u"  From: ", aFromText);
    AddToText(line, u"  To: ", aToText);
  }
  if (aFilter) aFilter->AddFilterText(line);
  AddTextToSelection(aSelectionText, line);
}

void TSelectionTextHelper::AddRangeTextToSelection(String& aSelectionText, const String& aRecordName, Integer aFrom,
                                                   Integer aTo, const TBaseFiltSort* aFilter) {
  AddRangeTextToSelection(aSelectionText, aRecordName, IntegerToString(aFrom), IntegerToString(aTo), aFilter);
}

void TSelectionTextHelper::AddRangeTextToSelection(String& aSelectionText, const String& aRecordName,
                                                   const String& aValue, const TBaseFiltSort* aFilter) {
  String line = CombineText(aRecordName, u"  Is: ", aValue);
  if (aFilter) aFilter->AddFilterText(line);
  AddTextToSelection(aSelectionText, line);
}

}  // namespace ledgora
