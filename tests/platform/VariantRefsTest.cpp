#include "Variant.h"

#include <gtest/gtest.h>

namespace ledgora {
namespace {

struct TThing : IInterface {
  int Value = 7;
};

TEST(VariantRefsTest, ArraysShareUntilOneCopyWrites) {
  Variant a = Variant::CreateArray(1, 3, varDouble);
  EXPECT_EQ(VarType(a), varArray | varDouble);
  EXPECT_EQ(VarArrayLowBound(a), 1);
  EXPECT_EQ(VarArrayHighBound(a), 3);
  EXPECT_EQ(VarType(VarArrayGet(a, 2)), varDouble);
  VarArrayPut(a, 2, Variant(5));
  Variant b = a;
  EXPECT_EQ(a.ArrayValue(), b.ArrayValue());
  VarArrayPut(b, 2, Variant(6));
  EXPECT_NE(a.ArrayValue(), b.ArrayValue());
  EXPECT_EQ(VarArrayGet(a, 2).AsInteger(), 5);
  EXPECT_EQ(VarArrayGet(b, 2).AsInteger(), 6);
  // element kinds convert on the way in; bounds are checked
  EXPECT_THROW(VarArrayPut(a, 4, Variant(1)), ERangeError);
  EXPECT_THROW(VarArrayGet(a, 0), ERangeError);
  EXPECT_THROW(VarArrayPut(a, 1, Variant(u"x")), EVariantTypeCastError);
  EXPECT_THROW(Variant::CreateArray(5, 3, varVariant), ERangeError);
  EXPECT_FALSE(VarIsArray(Variant(1)));
}

TEST(VariantRefsTest, ReferencesDesignateTheirTarget) {
  Variant target(u"text");
  Variant ref = Variant::FromRef(&target);
  EXPECT_EQ(VarType(ref), varUString | varByRef);
  EXPECT_EQ(ref.RefTarget(), &target);
  EXPECT_EQ(ref.Deref().StrValue(), u"text");
  // conversions read through the reference
  EXPECT_EQ(VarToStr(ref), u"text");
  Variant arr = Variant::CreateArray(0, 1, varVariant);
  Variant aref = Variant::FromRef(&arr);
  VarArrayPut(aref, 1, Variant(3));
  EXPECT_EQ(VarArrayGet(arr, 1).AsInteger(), 3);
}

TEST(VariantRefsTest, InterfacesAreCounted) {
  auto thing = std::make_shared<TThing>();
  {
    Variant v = Variant::FromInterface(thing, true);
    Variant w = v;
    EXPECT_EQ(VarType(w), varDispatch);
    EXPECT_EQ(thing.use_count(), 3);
    EXPECT_EQ(dynamic_cast<TThing*>(w.IntfValue().get())->Value, 7);
  }
  EXPECT_EQ(thing.use_count(), 1);
  EXPECT_EQ(VarType(Variant::FromInterface(nullptr)), varUnknown);
}

}  // namespace
}  // namespace ledgora
