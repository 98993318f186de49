#include "Persistent.h"

#include "Format.h"
#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

enum : Byte { vaNull = 0, vaProperty = 1, vaList = 2, vaWString = 3 };

[[noreturn]] void InvalidFormat() { throw EReadError(u"Invalid stream format"); }

void WriteByte(TStream& S, Byte B) { S.WriteBuffer(&B, 1); }

}  // namespace

// ---- writer ----

void TWriter::WriteProperties(TPersistent& Instance) {
  Instance.DefineProperties(*this);
  WriteByte(FStream, vaNull);
}

void TWriter::DefineProperty(const String& Name, const TReaderProc&, const TWriterProc& WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  const std::string name = StringToUTF8(Name);
  if (name.size() > 0xFFFF) throw EWriteError(u"Stream write error");
  WriteByte(FStream, vaProperty);
  const Word len = static_cast<Word>(name.size());
  FStream.WriteBuffer(&len, 2);
  FStream.WriteBuffer(name.data(), len);
  WriteData(*this);
}

void TWriter::WriteListBegin() { WriteByte(FStream, vaList); }
void TWriter::WriteListEnd() { WriteByte(FStream, vaNull); }

void TWriter::WriteString(const String& Value) {
  WriteByte(FStream, vaWString);
  const Cardinal len = static_cast<Cardinal>(Value.size());
  FStream.WriteBuffer(&len, 4);
  for (char16_t c : Value) {
    const Byte b[2] = {static_cast<Byte>(c & 0xFF), static_cast<Byte>(c >> 8)};
    FStream.WriteBuffer(b, 2);
  }
}

// ---- reader ----

Byte TReader::ReadTag() {
  Byte b;
  if (FStream.Read(&b, 1) != 1) InvalidFormat();
  return b;
}

Byte TReader::PeekTag() {
  const Byte b = ReadTag();
  FStream.Seek(Int64(-1), soCurrent);
  return b;
}

void TReader::ReadProperties(TPersistent& Instance) {
  for (;;) {
    const Byte tag = ReadTag();
    if (tag == vaNull) return;
    if (tag != vaProperty) InvalidFormat();
    Word len;
    if (FStream.Read(&len, 2) != 2) InvalidFormat();
    std::string name(len, '\0');
    if (len && FStream.Read(name.data(), len) != len) InvalidFormat();
    FPropName = UTF8ToString(name);
    FFound = false;
    Instance.DefineProperties(*this);
    if (!FFound)
      throw EReadError(Format(u"Error reading %s: Property %s does not exist", {Instance.ClassName(), FPropName}));
  }
}

void TReader::DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  if (FFound || !ReadData || !SameText(Name, FPropName)) return;
  FFound = true;
  ReadData(*this);
}

void TReader::ReadListBegin() {
  if (ReadTag() != vaList) InvalidFormat();
}

bool TReader::EndOfList() { return PeekTag() == vaNull; }

void TReader::ReadListEnd() {
  if (ReadTag() != vaNull) InvalidFormat();
}

String TReader::ReadString() {
  if (ReadTag() != vaWString) InvalidFormat();
  Cardinal len;
  if (FStream.Read(&len, 4) != 4) InvalidFormat();
  const Int64 left = FStream.GetSize() - FStream.GetPosition();
  if (Int64(len) * 2 > left) InvalidFormat();
  String s(len, u'\0');
  for (Cardinal i = 0; i < len; ++i) {
    Byte b[2];
    FStream.ReadBuffer(b, 2);
    s[i] = static_cast<char16_t>(b[0] | (b[1] << 8));
  }
  return s;
}

}  // namespace ledgora
