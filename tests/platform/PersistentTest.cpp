#include <gtest/gtest.h>

#include "Persistent.h"
#include "Stream.h"

namespace ledgora {
namespace {

// An object with two list properties; "Empty" is written only when asked to.
class TTwoLists : public TPersistent {
 public:
  void DefineProperties(TFiler& Filer) override {
    Filer.DefineProperty(
        u"Items", [this](TReader& R) { Items = ReadList(R); }, [this](TWriter& W) { WriteList(W, Items); },
        !Items.empty());
    Filer.DefineProperty(
        u"Empty", [this](TReader& R) { Empty = ReadList(R); }, [this](TWriter& W) { WriteList(W, Empty); },
        WriteEmpty);
  }
  String ClassName() const override { return u"TTwoLists"; }
  static std::vector<String> ReadList(TReader& R) {
    std::vector<String> v;
    R.ReadListBegin();
    while (!R.EndOfList()) v.push_back(R.ReadString());
    R.ReadListEnd();
    return v;
  }
  static void WriteList(TWriter& W, const std::vector<String>& V) {
    W.WriteListBegin();
    for (const auto& s : V) W.WriteString(s);
    W.WriteListEnd();
  }
  std::vector<String> Items, Empty;
  bool WriteEmpty = false;
};

class TOther : public TPersistent {
 public:
  String ClassName() const override { return u"TOther"; }
};

TEST(PersistentTest, PropertiesRoundTripAndSkipThoseWithoutData) {
  TTwoLists src;
  src.Items = {u"alpha", String(), u"\u00e9t\u00e9 \u20ac"};
  TMemoryStream m;
  TWriter(m).WriteProperties(src);
  m.SetPosition(0);
  TTwoLists dst;
  dst.Empty = {u"kept"};
  TReader(m).ReadProperties(dst);
  EXPECT_EQ(dst.Items, src.Items);
  EXPECT_EQ(dst.Empty, std::vector<String>{u"kept"});  // not written, so not read
  EXPECT_EQ(m.GetPosition(), m.GetSize());
}

TEST(PersistentTest, UnknownPropertyAndDamagedStreamsRaise) {
  TTwoLists src;
  src.Items = {u"x"};
  TMemoryStream m;
  TWriter(m).WriteProperties(src);
  m.SetPosition(0);
  TOther other;
  try {
    TReader(m).ReadProperties(other);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Error reading TOther: Property Items does not exist");
  }
  // Every truncation of a valid stream is refused as a format error, never read past its end.
  const Int64 size = m.GetSize();
  for (Int64 cut = 0; cut < size; ++cut) {
    TMemoryStream t;
    m.SetPosition(0);
    if (cut > 0) t.CopyFrom(m, cut);
    t.SetPosition(0);
    TTwoLists d;
    EXPECT_THROW(TReader(t).ReadProperties(d), EReadError) << cut;
  }
}

}  // namespace
}  // namespace ledgora
