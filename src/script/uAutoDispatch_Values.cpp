// Values at the automation boundary: documentation type names, script literals (the one
// quoting helper for script and filter text built from outside values), the argument fetch
// of the dispatch model and the program-to-automation value conversion. The registry itself
// is in uAutoDispatch.cpp.
#include <cmath>

#include "DateTime.h"
#include "SysUtils.h"
#include "uAutoDispatch.h"

namespace ledgora {

String TAutoDispatch::TypeString(Integer DataType) {
  String name;
  switch (DataType & varTypeMask) {
    case varEmpty: name = u"Empty"; break;
    case varNull: name = u"Null"; break;
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varUInt64:
      name = u"Number";
      break;
    case varDate: name = u"Date"; break;
    case varOleStr: case varString: case varUString: name = u"String"; break;
    case varDispatch: case varUnknown: name = u"Object"; break;
    case varBoolean: name = u"Boolean"; break;
    case varVariant: name = u"Variant"; break;
    default: Assert(false, Format(u"Unknown type code %d", {DataType}));
  }
  return (DataType & varArray) ? u"Array of " + name : name;
}

String TAutoDispatch::NumericSubTypeName(Integer DataType) {
  switch (DataType) {
    case varSmallint: return u"SmallInt";
    case varInteger: return u"Integer";
    case varSingle: case varDouble: return u"Float";
    case varCurrency: return u"Currency";
    case varShortInt: return u"ShortInt";
    case varByte: return u"Byte";
    case varWord: return u"Word";
    case varLongWord: return u"LongWord";
    case varInt64: return u"LargeInt";
    default: return String();
  }
}

// Numbers are written in the invariant format (a "." decimal point, no grouping): the only
// one the lexer reads, whatever the process's settings say.
String TAutoDispatch::VariantToScriptLiteral(const Variant& Value) {
  const Variant& v = Value.Deref();
  Assert(!VarIsArray(v), u"An array has no script literal");
  const TFormatSettings& inv = TFormatSettings::Invariant();
  switch (v.VType() & varTypeMask) {
    case varEmpty: return u"Nothing";
    case varNull: return u"Null";
    case varSingle: return FloatToStrF(v.Data().VSingle, ffGeneral, 7, 0, inv);
    case varDouble: case varCurrency: return FloatToStr(v.AsDouble(), inv);
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
    case varUInt64:
      return VarToStr(v);
    case varDate: {
      const double d = v.AsDate();
      return u"#" + (d == std::trunc(d) ? DateToStr(d) : DateTimeToStr(d)) + u"#";
    }
    case varOleStr: case varString: case varUString: {
      String out = u"\"";
      for (char16_t c : VarToStr(v)) {
        if (c == u'"') out += u'"';
        out += c;
      }
      return out + u"\"";
    }
    case varBoolean: return v.AsBoolean() ? u"True" : u"False";
    default: Assert(false, Format(u"No script literal for type code %d", {Integer(v.VType())}));
  }
  return String();
}

Variant ProgramToAutomationValue(const Variant& Value) {
  const Variant& v = Value.Deref();
  if (v.VType() == varString || v.VType() == varUString) return VarAsType(v, varOleStr);
  return v;
}

namespace {

// Value coerced to VarType as the dispatch model coerces; false when it cannot be.
bool CoerceArgument(const Variant& Source, TVarType VarType, Variant& Value) {
  const Variant& v = Source.Deref();
  const TVarType from = v.VType() & varTypeMask;
  if (VarType == varVariant || VarType == from) {
    Value = v;
    return true;
  }
  if (VarType == varDispatch || VarType == varUnknown) {
    if (from == varEmpty) {
      Value = Variant();
      return true;
    }
    if ((from == varDispatch || from == varUnknown) && v.IntfValue()) {
      if (VarType == varDispatch && !dynamic_cast<IDispatch*>(v.IntfValue().get())) return false;
      Value = v;
      return true;
    }
    return false;
  }
  if (from == varNull || from == varDispatch || from == varUnknown || VarIsArray(v)) return false;
  try {
    Value = VarAsType(v, VarType);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

HRESULT DispGetParam(const TDispParams& Params, Integer Position, TVarType VarType, Variant& Value, Cardinal* ArgErr) {
  const size_t count = Params.rgvarg.size();
  const size_t named = std::min(Params.rgdispidNamedArgs.size(), count);
  size_t index = count;
  for (size_t i = 0; i < named; ++i)
    if (Params.rgdispidNamedArgs[i] == Position) index = i;
  if (index == count) {
    // Positional arguments stand after the named ones, last argument first.
    if (Position < 0 || static_cast<size_t>(Position) >= count - named) return DISP_E_PARAMNOTFOUND;
    index = count - 1 - static_cast<size_t>(Position);
  }
  if (!CoerceArgument(Params.rgvarg[index], VarType, Value)) {
    if (ArgErr) *ArgErr = static_cast<Cardinal>(index);
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

}  // namespace ledgora
