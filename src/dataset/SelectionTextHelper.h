// TSelectionTextHelper: the selection text a report prints under its title. One line per
// selection ("Customer  From: A  To: M"), a filter and sort object's description under the
// line it belongs to; lines are separated by a carriage return alone.
#pragma once

#include "Types.h"

namespace ledgora {

class TBaseFiltSort;
class TStringList;

class TSelectionTextHelper {
 public:
  explicit TSelectionTextHelper(const String& aSelectionText = String()) : FSelectionText(aSelectionText) {}

  const String& GetSelectionText() const { return FSelectionText; }
  void SetSelectionText(const String& Value) { FSelectionText = Value; }

  void AddText(const String& aNewText) { AddTextToSelection(FSelectionText, aNewText); }
  void AddStrings(const TStringList& aStrings) { AddStringsToSelection(FSelectionText, aStrings); }
  void AddRangeText(const String& aRecordName, const String& aFromText, const String& aToText,
                    const TBaseFiltSort* aFilter = nullptr) {
    AddRangeTextToSelection(FSelectionText, aRecordName, aFromText, aToText, aFilter);
  }
  void AddRangeText(const String& aRecordName, Integer aFrom, Integer aTo, const TBaseFiltSort* aFilter = nullptr) {
    AddRangeTextToSelection(FSelectionText, aRecordName, aFrom, aTo, aFilter);
  }
  void AddRangeText(const String& aRecordName, const String& aValue, const TBaseFiltSort* aFilter) {
    AddRangeTextToSelection(FSelectionText, aRecordName, aValue, aFilter);
  }

  // A "\r" first when both texts are set.
  static void AddTextToSelection(String& aSelectionText, const String& aNewText);
  // Replaces the text by the list's lines (trailing blanks and breaks dropped) and a "\r";
  // an empty list empties it.
  static void AddStringsToSelection(String& aSelectionText, const TStringList& aStrings);
  static void AddToText(String& aText, const String& aMiddle, const String& aTail);
  static void AddToText(String& aText, const String& aMiddle, Integer aTail);
  static String CombineText(const String& aHead, const String& aMiddle, const String& aTail);
  // Decimal text; empty for 0.
  static String IntegerToString(Integer aNumber);
  static void AddRangeTextToSelection(String& aSelectionText, const String& aRecordName, const String& aFromText,
                                      const String& aToText, const TBaseFiltSort* aFilter);
  static void AddRangeTextToSelection(String& aSelectionText, const String& aRecordName, Integer aFrom, Integer aTo,
                                      const TBaseFiltSort* aFilter);
  static void AddRangeTextToSelection(String& aSelectionText, const String& aRecordName, const String& aValue,
                                      const TBaseFiltSort* aFilter);

 private:
  String FSelectionText;
};

}  // namespace ledgora
