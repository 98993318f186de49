#include "uFunctionRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Exception.h"
#include "uQueryExceptions.h"
#include "uQueryTree.h"

namespace ledgora::sql {
namespace {

void FirstUpper(const std::vector<const void*>& Args, void*& Result, Integer) {
  if (!Args[0]) {
    Result = nullptr;
    return;
  }
  std::strcpy(static_cast<char*>(Result), static_cast<const char*>(Args[0]));
  static_cast<char*>(Result)[0] = 'U';
}

void SecondUpper(const std::vector<const void*>&, void*& Result, Integer) { Result = nullptr; }

class TFixedSize : public TInformationObject {
 public:
  Integer GetReturnDataSize(const TArgumentExpressions&) override { return 77; }
  void ValidateArguments(const TArgumentExpressions& Args) override {
    if (Args.size() > 1) throw ZervaneSqlException(u"too many");
  }
};

TEST(FunctionRegistry, RegistrationLookupAndExecution) {
  TFunctionRegistry reg;
  reg.RegisterFunction(u"Upper", {ftString}, 1, ftString, &FirstUpper);
  reg.RegisterFunction(u"upper", {ftWideString}, 1, ftWideString, &SecondUpper);
  reg.RegisterFunction(u"Now", {}, 0, ftDateTime, nullptr);
  reg.RegisterFunction(u"Name", {}, 0, ftString, nullptr);
  reg.RegisterFunction(u"Fixed", {ftInteger, ftInteger}, 1, ftString, nullptr, std::make_unique<TFixedSize>());
  EXPECT_TRUE(reg.Exists(u"UPPER"));
  EXPECT_EQ(reg.GetFunctionReturnType(u"uPPer"), ftString);  // the first registration stays
  EXPECT_EQ(reg.GetArgumentCount(u"Fixed"), 2);
  EXPECT_EQ(reg.GetMinimumArguments(u"Fixed"), 1);
  EXPECT_EQ(reg.GetFunctionArgumentType(u"Fixed", 1), ftInteger);
  EXPECT_THROW(reg.GetFunctionArgumentType(u"Fixed", 2), ERangeError);

  // Neutral answers for a name that is not registered.
  EXPECT_EQ(reg.GetArgumentCount(u"Nope"), 0);
  EXPECT_EQ(reg.GetMinimumArguments(u"Nope"), 0);
  EXPECT_EQ(reg.GetFunctionReturnType(u"Nope"), ftUnknown);
  EXPECT_EQ(reg.GetFunctionArgumentType(u"Nope", 5), ftUnknown);
  EXPECT_EQ(reg.GetFunctionReturnDataSize(u"Nope", {}), -1);

  EXPECT_EQ(reg.GetFunctionReturnDataSize(u"Now", {}), 8);
  EXPECT_EQ(reg.GetFunctionReturnDataSize(u"Name", {}), -1);
  EXPECT_EQ(reg.GetFunctionReturnDataSize(u"Fixed", {}), 77);
  {
    class TStatement : public TSqlStatementBase {
     public:
      String ToString(Integer, const String&) const override { return String(); }
    } st;
    auto* arg = new TExpression(ntLeaf, etValue, ftString);
    arg->SetDataSize(12);
    EXPECT_EQ(reg.GetFunctionReturnDataSize(u"upper", {arg}), 12);
    EXPECT_THROW(reg.ValidateArguments(u"Fixed", {arg, arg}), ZervaneSqlException);
    reg.ValidateArguments(u"Fixed", {arg});
  }

  char out[8] = {};
  void* result = out;
  reg.Execute(u"UPPER", {"abc"}, result, 8);
  EXPECT_STREQ(out, "Ubc");
  reg.Execute(u"upper", {nullptr}, result, 8);
  EXPECT_EQ(result, nullptr);
  try {
    reg.Execute(u"Now", {}, result, 8);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Routine not found for Now");
  }
  try {
    reg.Execute(u"Nope", {}, result, 8);
    FAIL();
  } catch (const InvalidFunctionException& e) {
    EXPECT_EQ(e.Message(), u"Unknown function: Nope");
  }
  EXPECT_THROW(reg.ValidateArguments(u"Nope", {}), InvalidFunctionException);
}

}  // namespace
}  // namespace ledgora::sql
