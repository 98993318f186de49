// The conditions of filter items: the criteria reader and the operator rules that turn one
// item into a filter-language condition. The lists and text forms are in BaseFiltSort.cpp.
//
// Criteria are comma-separated values ("1,5,9"); a quoted value may hold commas. Values are
// written as literals of the filter language: text quoted with doubled inner quotes, dates
// between "#", relative dates as Date+N / SystemDate-N, numbers and Booleans checked, so a
// criteria typed by a user (or sent by a web selection) can never add to the condition.
#include "BaseFiltSort.h"

#include "DateTime.h"
#include "Format.h"
#include "SysUtils.h"
#include "nDataSet.h"
#include "uCSVParser.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

namespace {

enum TValueKind { vkText, vkNumber, vkBoolean, vkDate, vkDynamic, vkOther };

TValueKind KindOf(TFieldType Type) {
  switch (Type) {
    case ftString: case ftWideString: return vkText;
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftAutoInc:
    case ftLargeint: case ftShortint: case ftByte: return vkNumber;
    case ftBoolean: return vkBoolean;
    case ftDate: case ftTime: case ftDateTime: return vkDate;
    case ftVariant: return vkDynamic;
    default: return vkOther;
  }
}

bool IsQuoted(const String& S) { return S.size() >= 2 && S.front() == u'"' && S.back() == u'"'; }

// S between Mark characters, a Mark inside doubled: text literals ("), dates (#).
String Enclose(StringView S, char16_t Mark) {
  String result(1, Mark);
  for (char16_t c : S) {
    if (c == Mark) result += Mark;
    result += c;
  }
  return result + Mark;
}

// The leading identifier (letters, digits and "_") of S.
String LeadingIdentifier(StringView S) {
  size_t n = 0;
  while (n < S.size() && ((S[n] >= u'0' && S[n] <= u'9') || (S[n] >= u'A' && S[n] <= u'Z') ||
                          (S[n] >= u'a' && S[n] <= u'z') || S[n] == u'_'))
    ++n;
  return String(S.substr(0, n));
}

// "Date" / "SystemDate" followed by a day offset read from Rest: "+N", "-N" or nothing.
String RelativeDate(const char16_t* Word, StringView Rest) {
  const Integer n = ParseInteger(Rest, false);
  if (n > 0) return String(Word) + u"+" + IntToStr(n);
  if (n < 0) return String(Word) + IntToStr(n);
  return Word;
}

struct TCriteriaReader {
  TCSVParser Parser;
  TnDataSet* DataSet;
  TField* Field;
  TFiltOp Op;

  TCriteriaReader(TnDataSet* ADataSet, TField* AField, TFiltOp AOp, const String& Criteria)
      : DataSet(ADataSet), Field(AField), Op(AOp) {
    Parser.SetSeparator(u',');
    Parser.SetQuotes(u'"');
    Parser.SetAllowEmpty(true);
    Parser.SetAllowQuotes(true);
    Parser.SetLine(Criteria);
  }

  // The next value as a literal of the filter language; false at the end of the criteria.
  bool ReadValue(String& Value) {
    const TFieldType type = Field->GetDataType();
    const TValueKind kind = KindOf(type);
    const bool literal = kind == vkText && (Op == foLiteralEqual || Op == foLiteralNotEqual);
    if (literal) {
      if (Parser.Eof()) return false;
      Value = Parser.GetLine();
      Parser.SetPosition(Parser.Size() + 1);
    } else if (!Parser.ReadString(Value)) {
      return false;
    }
    Value = TrimRight(Value);
    if (Value.size() >= 2 && Value.front() == u'[' && Value.back() == u']') return true;
    if (Op != foContain && Op != foNotContain && !IsQuoted(Value) && NamesFieldOfKind(Value, kind)) return true;
    if (!literal && IsQuoted(Value)) Value = Value.substr(1, Value.size() - 2);
    switch (kind) {
      case vkText:
        if ((Op == foContain || Op == foNotContain) && !Value.empty()) Value = u"*" + Value + u"*";
        Value = Enclose(Value, u'"');
        break;
      case vkBoolean: {
        if (Value.empty()) {
          Value = u"False";
          break;
        }
        Value = StrToBool(Value) ? u"True" : u"False";
        break;
      }
      case vkNumber:
        // The criteria must be a number; it is written back exactly as typed.
        StrToFloat(Value, TFormatSettings::Invariant());
        break;
      case vkDate:
        Value = DateValue(type, Value);
        break;
      default:
        break;
    }
    return true;
  }

  bool NamesFieldOfKind(const String& Name, TValueKind Kind) {
    TFieldDefs& defs = DataSet->FieldDefs();
    for (Integer i = 0; i < defs.Count(); ++i)
      if (AnsiSameText(defs.GetItem(i)->Name, Name)) return KindOf(defs.GetItem(i)->DataType) == Kind;
    return false;
  }

  static String DateValue(TFieldType Type, const String& Value) {
    if (Value.empty()) return Value;
    if (Type == ftDate) {
      const String ident = LeadingIdentifier(Value);
      if (AnsiSameText(ident, u"Date")) return RelativeDate(u"Date", StringView(Value).substr(4));
      if (AnsiSameText(ident, u"SystemDate")) return RelativeDate(u"SystemDate", StringView(Value).substr(10));
      return Enclose(DateToStr(ParseDate(Value)), u'#');
    }
    if (Type == ftTime) return Enclose(TimeToStr(ParseTime(Value)), u'#');
    return Enclose(DateTimeToStr(ParseDateTimeDef(Value)), u'#');
  }
};

bool HasWildcard(const String& V) { return V.find_first_of(u"*?") != String::npos; }

}  // namespace

String TBaseFiltSort::ItemAsString(const TFiltItem& Item) const {
  Assert(FDataSet != nullptr, u"A filter and sort object needs a dataset");
  // Users and saved selections may name a field by its alias.
  const String alias = FDataSet->FindFieldNameByAliasName(Item.FieldName);
  TField* field = FDataSet->FieldByName(alias.empty() ? Item.FieldName : alias);
  const String F = field->GetFieldName();
  const TValueKind kind = KindOf(field->GetDataType());
  const bool text = kind == vkText;
  const bool padded = text && FDataSet->GetFieldAttributes(field).Contains(faFixed);
  const Integer n = field->GetSize();
  const String OP = FiltOpText(Item.FiltOp);
  TCriteriaReader reader(FDataSet, field, Item.FiltOp, Item.Criteria);

  auto bound = [&](const char16_t* Op, const String& V) {
    return padded ? Format(u"LPad(%s,%d)%sLPad(%s,%d)", {F, n, Op, V, n}) : F + Op + V;
  };
  auto join = [](String& Into, const char16_t* Sep, const String& Term) {
    if (!Into.empty()) Into += Sep;
    Into += Term;
  };

  String result, v;
  switch (Item.FiltOp) {
    case foLess: case foLessEqual: case foGreat: case foGreatEqual:
      if (reader.ReadValue(v)) result = bound(OP.c_str(), v);
      break;
    case foNotEqual: case foNotEqualM: case foLiteralNotEqual: case foNotContain:
      while (reader.ReadValue(v))
        join(result, u" And ",
             text && Item.FiltOp != foLiteralNotEqual && HasWildcard(v) ? u"Not (" + F + u" Like " + v + u")"
                                                                         : F + u"<>" + v);
      break;
    case foPlusMinus:
      while (reader.ReadValue(v)) {
        const TFieldType t = field->GetDataType();
        if (t == ftSmallint || t == ftInteger || t == ftFloat || t == ftCurrency || t == ftBCD) {
          const String w = !v.empty() && v[0] == u'-' ? v.substr(1) : u"-" + v;
          join(result, u" Or ", F + u"=" + v + u" Or " + F + u"=" + w);
        } else {
          join(result, u" Or ", F + u"=" + v);
        }
      }
      break;
    case foInside: case foOutside:
      while (reader.ReadValue(v)) {
        String range = bound(u">=", v);
        String upper;
        if (reader.ReadValue(upper)) range += u" And " + bound(u"<=", upper);
        if (Item.FiltOp == foInside) join(result, u" Or ", u"(" + range + u")");
        else join(result, u" And ", u"Not (" + range + u")");
      }
      break;
    case foNoOp: case foEqual: case foLiteralEqual: case foContain:
      while (reader.ReadValue(v))
        join(result, u" Or ", text && Item.FiltOp != foLiteralEqual && HasWildcard(v) ? F + u" Like " + v : F + u"=" + v);
      break;
  }
  return result.empty() ? result : u"(" + result + u")";
}

}  // namespace ledgora
