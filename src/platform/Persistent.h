// Persistent objects and the property streaming of components: an object publishes extra
// stored properties through DefineProperties, and a writer or reader walks them over a stream.
//
// Stream layout of one object's properties: a sequence of (vaProperty, name as UTF-8 with a
// 16-bit length, value), ended by vaNull. Values are tagged: vaList opens a list of values that
// vaNull closes, vaWString is a UTF-16 LE text with a 32-bit length in code units.
//
// Reading a property the object does not define raises EReadError
// "Error reading %s: Property %s does not exist"; a malformed stream raises EReadError
// "Invalid stream format".
#pragma once

#include <functional>

#include "Object.h"
#include "Stream.h"
#include "Types.h"

namespace ledgora {

class TFiler;
class TReader;
class TWriter;

class TPersistent : public TObject {
 public:
  // Called by writers and readers: the object names each of its extra stored properties.
  virtual void DefineProperties(TFiler& Filer) { (void)Filer; }
  // The class name used in reading errors.
  virtual String ClassName() const { return u"TPersistent"; }
};

using TReaderProc = std::function<void(TReader&)>;
using TWriterProc = std::function<void(TWriter&)>;

class TFiler {
 public:
  explicit TFiler(TStream& Stream) : FStream(Stream) {}
  virtual ~TFiler() = default;
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;

  // The object of the ancestor form whose values the written object inherits; nil when none.
  // Properties equal to the ancestor's are not written.
  const TPersistent* Ancestor() const { return FAncestor; }
  void SetAncestor(const TPersistent* Value) { FAncestor = Value; }
  // A writer writes the property when HasData; a reader calls ReadData when the stream holds it.
  virtual void DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) = 0;

 protected:
  TStream& FStream;
  const TPersistent* FAncestor = nullptr;
};

class TWriter : public TFiler {
 public:
  using TFiler::TFiler;
  // Every property the object defines and has data for, then the end mark.
  void WriteProperties(TPersistent& Instance);
  void DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void WriteListBegin();
  void WriteListEnd();
  void WriteString(const String& Value);
};

class TReader : public TFiler {
 public:
  using TFiler::TFiler;
  // Reads properties up to the end mark into the object.
  void ReadProperties(TPersistent& Instance);
  void DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void ReadListBegin();
  bool EndOfList();  // the next value is the end of the list (not consumed)
  void ReadListEnd();
  String ReadString();

 private:
  Byte ReadTag();
  Byte PeekTag();
  String FPropName;
  bool FFound = false;
};

}  // namespace ledgora
