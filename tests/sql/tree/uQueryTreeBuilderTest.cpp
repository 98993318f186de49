#include "uQueryTreeBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Exception.h"
#include "SqlTreeStandIn.h"
#include "Strings.h"
#include "uColumn.h"
#include "uExpressionEvaluator.h"
#include "uFunctionRegistry.h"
#include "uParserTool.h"
#include "uQueryExceptions.h"
#include "uSelectStatement.h"
#include "uSqlFunctions.h"
#include "uSqlNodeClasses.h"
#include "uTable.h"
#include "uTableJoin.h"

namespace ledgora::sql {
namespace {

using standin::TStandInCatalogue;

struct TFixture : standin::TStandInFixture {
  String Refusal(const String& Sql, bool CheckPermissions = false) {
    try {
      Prepare(Sql, CheckPermissions);
    } catch (const Exception& e) {
      return e.Message();
    }
    return u"(accepted)";
  }
};

String WithoutCR(const String& Text) {
  String out;
  for (char16_t c : Text)
    if (c != u'\r') out.push_back(c);
  return out;
}

// Each construct the builder accepts, with the resolved tree's dump (line ends shown as LF).
TEST(QueryTreeBuilder, ResolvedTreesOfEveryConstruct) {
  TFixture fx;
  struct TCase {
    const char* Name;
    const char16_t* Sql;
    const char16_t* Dump;
  } cases[] = {
      {"select items",
       u"SELECT CODE, BAL FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
  Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
 Table List 
  GLACCT, )DUMP"},
      {"star",
       u"SELECT * FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
  Expression[Leaf:Column:AnsiString:30] GLACCT.NAME:30 
  Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
  Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
 Table List 
  GLACCT, )DUMP"},
      {"table star",
       u"SELECT D.* FROM GLACCT G, DEBTORS D",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] D.CODE:10 
  Expression[Leaf:Column:AnsiString:20] D.NAME:20 
  Expression[Leaf:Column:Float:8] D.BAL:8 
  Expression[Leaf:Column:Date:4] D.DUE:4 
  Expression[Leaf:Column:AnsiString:10] D.GLCODE:10 
 Table List 
  GLACCT as G, DEBTORS as D, 
 Table Joins 
  (GLACCT as G) Cross (DEBTORS as D))DUMP"},
      {"aliases",
       u"SELECT CODE AS C, BAL * 2 AS DOUBLED FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] C
  Expression[LeafExp:Column:Currency:8] DOUBLED
   left[Expression[Operation:Multiply:Currency:8]
    left[Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
     ]
    right[Expression[System Func:Convert:Currency:8]
     left[Expression[Leaf:Value:Integer:4] :2 Integer
      ]
     ]
    ]
 Table List 
  GLACCT, )DUMP"},
      {"dictionary field alias",
       u"SELECT DESCRIPTION FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:30] DESCRIPTION
 Table List 
  GLACCT, )DUMP"},
      {"inner join",
       u"SELECT G.CODE FROM GLACCT G JOIN DEBTORS D ON D.GLCODE = G.CODE",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] G.CODE:10 
 Table List 
  GLACCT as G, DEBTORS as D, 
 Table Joins 
  (GLACCT as G) Inner (DEBTORS as D)
   Expression[Logical Op:Equal:Boolean:2]
    left[Expression[Leaf:Column:AnsiString:10] D.GLCODE:10 
     ]
    right[Expression[Leaf:Column:AnsiString:10] G.CODE:10 
     ])DUMP"},
      {"left join",
       u"SELECT G.CODE FROM GLACCT G LEFT JOIN DEBTORS D ON D.GLCODE = G.CODE",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] G.CODE:10 
 Table List 
  GLACCT as G, DEBTORS as D, 
 Table Joins 
  (GLACCT as G) Left Outer (DEBTORS as D)
   Expression[Logical Op:Equal:Boolean:2]
    left[Expression[Leaf:Column:AnsiString:10] D.GLCODE:10 
     ]
    right[Expression[Leaf:Column:AnsiString:10] G.CODE:10 
     ])DUMP"},
      {"right join",
       u"SELECT G.CODE FROM GLACCT G RIGHT OUTER JOIN DEBTORS D ON D.GLCODE = G.CODE",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] G.CODE:10 
 Table List 
  GLACCT as G, DEBTORS as D, 
 Table Joins 
  (GLACCT as G) Right Outer (DEBTORS as D)
   Expression[Logical Op:Equal:Boolean:2]
    left[Expression[Leaf:Column:AnsiString:10] D.GLCODE:10 
     ]
    right[Expression[Leaf:Column:AnsiString:10] G.CODE:10 
     ])DUMP"},
      {"full join",
       u"SELECT G.CODE FROM GLACCT G FULL OUTER JOIN DEBTORS D ON D.GLCODE = G.CODE",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] G.CODE:10 
 Table List 
  GLACCT as G, DEBTORS as D, 
 Table Joins 
  (GLACCT as G) Full Outer (DEBTORS as D)
   Expression[Logical Op:Equal:Boolean:2]
    left[Expression[Leaf:Column:AnsiString:10] D.GLCODE:10 
     ]
    right[Expression[Leaf:Column:AnsiString:10] G.CODE:10 
     ])DUMP"},
      {"chained joins",
       u"SELECT A.CODE FROM GLACCT A LEFT JOIN DEBTORS B ON B.GLCODE = A.CODE INNER JOIN DEBTORS C ON C.CODE = B.CODE",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] A.CODE:10 
 Table List 
  GLACCT as A, DEBTORS as B, DEBTORS as C, 
 Table Joins 
  (GLACCT as A) Left Outer (DEBTORS as B)
   Expression[Logical Op:Equal:Boolean:2]
    left[Expression[Leaf:Column:AnsiString:10] B.GLCODE:10 
     ]
    right[Expression[Leaf:Column:AnsiString:10] A.CODE:10 
     ]
  ((GLACCT as A) Left Outer (DEBTORS as B)) Inner (DEBTORS as C)
   Expression[Logical Op:Equal:Boolean:2]
    left[Expression[Leaf:Column:AnsiString:10] C.CODE:10 
     ]
    right[Expression[Leaf:Column:AnsiString:10] B.CODE:10 
     ])DUMP"},
      {"cross joins",
       u"SELECT G.CODE FROM GLACCT G, DEBTORS D",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] G.CODE:10 
 Table List 
  GLACCT as G, DEBTORS as D, 
 Table Joins 
  (GLACCT as G) Cross (DEBTORS as D))DUMP"},
      {"where with precedence",
       u"SELECT CODE FROM GLACCT WHERE BAL > 10 AND NOT KIND = 2 OR CODE LIKE 'A%'",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, 
 WhereClause
  Expression[Logical Op:Or:Boolean:2]
   left[Expression[Logical Op:And:Boolean:2]
    left[Expression[Logical Op:Bigger:Boolean:2]
     left[Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
      ]
     right[Expression[System Func:Convert:Currency:8]
      left[Expression[Leaf:Value:Integer:4] :10 Integer
       ]
      ]
     ]
    right[Expression[Logical Op:Not:Boolean:2]
     left[Expression[Logical Op:Equal:Boolean:2]
      left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
       ]
      right[Expression[Leaf:Value:Integer:4] :2 Integer
       ]
      ]
     ]
    ]
   right[Expression[Logical Op:Like:Boolean:2]
    left[Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
     ]
    right[Expression[Leaf:Value:AnsiString:3] :A% AnsiString
     ]
    ])DUMP"},
      {"between, in and is null",
       u"SELECT CODE FROM GLACCT WHERE KIND BETWEEN 1 AND 3 AND KIND IN (1, 2) AND NAME IS NULL",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, 
 WhereClause
  Expression[Logical Op:And:Boolean:2]
   left[Expression[Logical Op:Between:Boolean:2] [>=] [<=]
    left[Expression[Leaf:Value:Integer:4] :1 Integer
     ]
    right[Expression[Leaf:Value:Integer:4] :3 Integer
     ]
    operand[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
     ]
    ]
   right[Expression[Logical Op:And:Boolean:2]
    left[Expression[Logical Op:In:Boolean:2]
     left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
      ]
     right[Expression[LeafExp:ValueList:Integer:4] Integer
      Expression[Leaf:Value:Integer:4] :1 Integer
      Expression[Leaf:Value:Integer:4] :2 Integer
      ]
     ]
    right[Expression[Logical Op:IsNull:Boolean:2]
     left[Expression[Leaf:Column:AnsiString:30] GLACCT.NAME:30 
      ]
     ]
    ])DUMP"},
      {"negated predicates",
       u"SELECT CODE FROM GLACCT WHERE CODE NOT IN ('A', 'B') AND NAME IS NOT NULL AND KIND NOT BETWEEN 1 AND 2",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, 
 WhereClause
  Expression[Logical Op:And:Boolean:2]
   left[Expression[Logical Op:Not:Boolean:2]
    left[Expression[Logical Op:In:Boolean:2]
     left[Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
      ]
     right[Expression[LeafExp:ValueList:AnsiString:0] AnsiString
      Expression[Leaf:Value:AnsiString:2] :A AnsiString
      Expression[Leaf:Value:AnsiString:2] :B AnsiString
      ]
     ]
    ]
   right[Expression[Logical Op:And:Boolean:2]
    left[Expression[Logical Op:Not:Boolean:2]
     left[Expression[Logical Op:IsNull:Boolean:2]
      left[Expression[Leaf:Column:AnsiString:30] GLACCT.NAME:30 
       ]
      ]
     ]
    right[Expression[Logical Op:Not:Boolean:2]
     left[Expression[Logical Op:Between:Boolean:2] [>=] [<=]
      left[Expression[Leaf:Value:Integer:4] :1 Integer
       ]
      right[Expression[Leaf:Value:Integer:4] :2 Integer
       ]
      operand[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
       ]
      ]
     ]
    ])DUMP"},
      {"group by and having",
       u"SELECT KIND, SUM(BAL) FROM GLACCT GROUP BY KIND HAVING SUM(BAL) > 0",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
  Expression[LeafExp:Column:Currency:8] :0 
   left[Expression[Aggregate Func:Sum:Currency:8]
    left[Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
     ]
    ]
 Table List 
  GLACCT, 
 Group By 
  Column List 
   Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
 HavingClause
  Expression[Logical Op:Bigger:Boolean:2]
   left[Expression[Aggregate Func:Sum:Currency:8]
    left[Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
     ]
    ]
   right[Expression[System Func:Convert:Currency:8]
    left[Expression[Leaf:Value:Integer:4] :0 Integer
     ]
    ])DUMP"},
      {"group by an alias",
       u"SELECT KIND AS K, COUNT(*) FROM GLACCT GROUP BY K",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:Integer:4] K
  Expression[LeafExp:Column:Integer:4] :0 
   left[Expression[Aggregate Func:Count:Integer:4]
    left[Expression[Leaf:Asterisk:Integer:4]
     ]
    ]
 Table List 
  GLACCT, 
 Group By 
  Column List 
   Expression[Leaf:Column:Integer:4] GLACCT.KIND:4  0 asc)DUMP"},
      {"order by name",
       u"SELECT CODE FROM GLACCT ORDER BY NAME DESC",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, 
 Order By 
  Column List 
   Expression[Leaf:Column:AnsiString:30] GLACCT.NAME:30 )DUMP"},
      {"order by alias",
       u"SELECT CODE AS C FROM GLACCT ORDER BY C",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] C
 Table List 
  GLACCT, 
 Order By 
  Column List 
   Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10  0 asc)DUMP"},
      {"order by position",
       u"SELECT CODE, NAME FROM GLACCT ORDER BY 2 DESC",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
  Expression[Leaf:Column:AnsiString:30] GLACCT.NAME:30 
 Table List 
  GLACCT, 
 Order By 
  Column List 
   Expression[Leaf:Column:AnsiString:30] GLACCT.NAME:30  1 desc)DUMP"},
      {"order by expression",
       u"SELECT CODE FROM GLACCT ORDER BY BAL * 2",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, 
 Order By 
  Column List 
   Expression[LeafExp:Column:Currency:8] :0 
    left[Expression[Operation:Multiply:Currency:8]
     left[Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
      ]
     right[Expression[System Func:Convert:Currency:8]
      left[Expression[Leaf:Value:Integer:4] :2 Integer
       ]
      ]
     ])DUMP"},
      {"distinct",
       u"SELECT DISTINCT KIND FROM GLACCT",
       uR"DUMP(Select (Distinct) 
 Column List 
  Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
 Table List 
  GLACCT, )DUMP"},
      {"first n",
       u"SELECT FIRST 5 CODE FROM GLACCT",
       uR"DUMP(Select (Limit 5) 
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, )DUMP"},
      {"union widening text",
       u"SELECT CODE FROM GLACCT UNION SELECT NAME FROM DEBTORS",
       uR"DUMP(Select
 Column List 
  Expression[LeafExp:Column:AnsiString:20] :0 
   left[Expression[System Func:Convert:AnsiString:20]
    left[Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
     ]
    ]
 Table List 
  GLACCT, 
 Union Select[
  Column List 
   Expression[Leaf:Column:AnsiString:20] DEBTORS.NAME:20 
  Table List 
   DEBTORS, 
 ])DUMP"},
      {"union all",
       u"SELECT CODE FROM GLACCT UNION ALL SELECT GLCODE FROM DEBTORS",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, 
 Union All Select[
  Column List 
   Expression[Leaf:Column:AnsiString:10] DEBTORS.GLCODE:10 
  Table List 
   DEBTORS, 
 ])DUMP"},
      {"scalar sub-query",
       u"SELECT CODE, (SELECT MAX(BAL) FROM DEBTORS) FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
  Expression[LeafExp:Column:Float:8] :0 
   left[Expression[Leaf:Query:Float:8]
    SubSelect
     Column List 
      Expression[LeafExp:Column:Float:8] :0 
       left[Expression[Aggregate Func:Max:Float:8]
        left[Expression[Leaf:Column:Float:8] DEBTORS1.BAL:8 
         ]
        ]
     Table List 
      DEBTORS as DEBTORS1, 
    ]
 Table List 
  GLACCT, )DUMP"},
      {"correlated sub-query",
       u"SELECT G.CODE, (SELECT COUNT(*) FROM DEBTORS D WHERE D.GLCODE = G.CODE) FROM GLACCT G",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] G.CODE:10 
  Expression[LeafExp:Column:Integer:4] :0 
   left[Expression[Leaf:Query:Integer:4]
    SubSelect
     Column List 
      Expression[LeafExp:Column:Integer:4] :0 
       left[Expression[Aggregate Func:Count:Integer:4]
        left[Expression[Leaf:Asterisk:Integer:4]
         ]
        ]
     Table List 
      DEBTORS as D, 
     WhereClause
      Expression[Logical Op:Equal:Boolean:2]
       left[Expression[Leaf:Column:AnsiString:10] D.GLCODE:10 
        ]
       right[Expression[Leaf:Column:AnsiString:10] G.CODE:10 
        ]
    ]
 Table List 
  GLACCT as G, )DUMP"},
      {"searched case",
       u"SELECT CASE WHEN KIND = 1 THEN 'one' ELSE 'other' END FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[LeafExp:Column:AnsiString:6] :0 
   left[Expression[System Func:Case:AnsiString:6]
    Expression[System Func:CaseWhen:AnsiString:2]
     left[Expression[Logical Op:Equal:Boolean:2]
      left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
       ]
      right[Expression[Leaf:Value:Integer:4] :1 Integer
       ]
      ]
     right[Expression[Leaf:Value:AnsiString:4] :one AnsiString
      ]
    Expression[System Func:CaseElse:AnsiString:6]
     left[Expression[Leaf:Value:AnsiString:6] :other AnsiString
      ]
    ]
 Table List 
  GLACCT, )DUMP"},
      {"simple case",
       u"SELECT CASE KIND WHEN 1 THEN 'one' WHEN 2 THEN 'two' END FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[LeafExp:Column:AnsiString:4] :0 
   left[Expression[System Func:Case:AnsiString:4]
    Expression[System Func:CaseWhen:AnsiString:2]
     left[Expression[Logical Op:Equal:Boolean:2]
      left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
       ]
      right[Expression[Leaf:Value:Integer:4] :1 Integer
       ]
      ]
     right[Expression[Leaf:Value:AnsiString:4] :one AnsiString
      ]
    Expression[System Func:CaseWhen:AnsiString:2]
     left[Expression[Logical Op:Equal:Boolean:2]
      left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
       ]
      right[Expression[Leaf:Value:Integer:4] :2 Integer
       ]
      ]
     right[Expression[Leaf:Value:AnsiString:4] :two AnsiString
      ]
    ]
 Table List 
  GLACCT, )DUMP"},
      {"coalesce",
       u"SELECT COALESCE(NAME, CODE) FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[LeafExp:Column:AnsiString:30] :0 
   left[Expression[System Func:Case:AnsiString:30]
    Expression[System Func:CaseWhen:AnsiString:2]
     left[Expression[Logical Op:Not:Boolean:2]
      left[Expression[Logical Op:IsNull:Boolean:2]
       left[Expression[Leaf:Column:AnsiString:30] GLACCT.NAME:30 
        ]
       ]
      ]
     right[Expression[Leaf:Column:AnsiString:30] GLACCT.NAME:30 
      ]
    Expression[System Func:CaseWhen:AnsiString:2]
     left[Expression[Logical Op:Not:Boolean:2]
      left[Expression[Logical Op:IsNull:Boolean:2]
       left[Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
        ]
       ]
      ]
     right[Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
      ]
    ]
 Table List 
  GLACCT, )DUMP"},
      {"nullif",
       u"SELECT NULLIF(KIND, 0) FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[LeafExp:Column:Integer:4] :0 
   left[Expression[System Func:Case:Integer:4]
    Expression[System Func:CaseWhen:Integer:4]
     left[Expression[Logical Op:Equal:Boolean:2]
      left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
       ]
      right[Expression[Leaf:Value:Integer:4] :0 Integer
       ]
      ]
     right[Expression[Leaf:Value:Integer:4] : Integer
      ]
    Expression[System Func:CaseElse:Integer:4]
     left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
      ]
    ]
 Table List 
  GLACCT, )DUMP"},
      {"cast",
       u"SELECT CAST(KIND AS CHAR(5)) FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[LeafExp:Column:AnsiString:6] :0 
   left[Expression[System Func:Convert:AnsiString:6]
    left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
     ]
    DataType[AnsiString] (Fixed Width)
    ]
 Table List 
  GLACCT, )DUMP"},
      {"named parameter",
       u"SELECT CODE FROM GLACCT WHERE CODE = :code",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, 
 WhereClause
  Expression[Logical Op:Equal:Undefined:0]
   left[Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
    ]
   right[Expression[Leaf:Value:Undefined:0]:code
    ])DUMP"},
      {"anonymous parameters",
       u"SELECT CODE FROM GLACCT WHERE KIND = ? AND BAL > ?",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, 
 WhereClause
  Expression[Logical Op:And:Undefined:0]
   left[Expression[Logical Op:Equal:Undefined:0]
    left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
     ]
    right[Expression[Leaf:Value:Undefined:0]:Anon_1
     ]
    ]
   right[Expression[Logical Op:Bigger:Undefined:0]
    left[Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
     ]
    right[Expression[Leaf:Value:Undefined:0]:Anon_2
     ]
    ])DUMP"},
      {"aggregates",
       u"SELECT COUNT(*), MIN(CODE), MAX(BAL), AVG(KIND) FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[LeafExp:Column:Integer:4] :0 
   left[Expression[Aggregate Func:Count:Integer:4]
    left[Expression[Leaf:Asterisk:Integer:4]
     ]
    ]
  Expression[LeafExp:Column:AnsiString:10] :0 
   left[Expression[Aggregate Func:Min:AnsiString:10]
    left[Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
     ]
    ]
  Expression[LeafExp:Column:Currency:8] :0 
   left[Expression[Aggregate Func:Max:Currency:8]
    left[Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
     ]
    ]
  Expression[LeafExp:Column:Integer:4] :0 
   left[Expression[Aggregate Func:Avg:Integer:4]
    left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
     ]
    ]
 Table List 
  GLACCT, )DUMP"},
      {"functions",
       u"SELECT UPPER(NAME), SUBSTRING(NAME FROM 1 FOR 2), CHAR_LENGTH(NAME) FROM DEBTORS",
       uR"DUMP(Select
 Column List 
  Expression[LeafExp:Column:AnsiString:20] :0 
   left[Expression[System Func:Convert:AnsiString:20]
    left[Expression[LeafExp:Function:WideString:40] UPPER
     Arguments
      Expression[System Func:Convert:WideString:40]
       left[Expression[Leaf:Column:AnsiString:20] DEBTORS.NAME:20 
        ]
     ]
    ]
  Expression[LeafExp:Column:AnsiString:20] :0 
   left[Expression[System Func:Convert:AnsiString:20]
    left[Expression[LeafExp:Function:WideString:40] substring
     Arguments
      Expression[System Func:Convert:WideString:40]
       left[Expression[Leaf:Column:AnsiString:20] DEBTORS.NAME:20 
        ]
      Expression[Leaf:Value:Integer:4] :1 Integer
      Expression[Leaf:Value:Integer:4] :2 Integer
     ]
    ]
  Expression[LeafExp:Column:Integer:4] :0 
   left[Expression[LeafExp:Function:Integer:4] length
    Arguments
     Expression[Leaf:Column:AnsiString:20] DEBTORS.NAME:20 
    ]
 Table List 
  DEBTORS, )DUMP"},
      {"arithmetic and literals",
       u"SELECT -BAL, BAL - 1 - 2, KIND + 2 * 3, 'x' || 'y' || 'z', 2147483648, 1.5, DATE '2024-01-31' FROM GLACCT",
       uR"DUMP(Select
 Column List 
  Expression[LeafExp:Column:Currency:8] :0 
   left[Expression[Operation:Negate:Currency:8]
    left[Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
     ]
    ]
  Expression[LeafExp:Column:Currency:8] :0 
   left[Expression[Operation:Subtract:Currency:8]
    left[Expression[Operation:Subtract:Currency:8]
     left[Expression[Leaf:Column:Currency:8] GLACCT.BAL:8 
      ]
     right[Expression[System Func:Convert:Currency:8]
      left[Expression[Leaf:Value:Integer:4] :1 Integer
       ]
      ]
     ]
    right[Expression[System Func:Convert:Currency:8]
     left[Expression[Leaf:Value:Integer:4] :2 Integer
      ]
     ]
    ]
  Expression[LeafExp:Column:Integer:4] :0 
   left[Expression[Operation:Add:Integer:4]
    left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
     ]
    right[Expression[Operation:Multiply:Integer:4]
     left[Expression[Leaf:Value:Integer:4] :2 Integer
      ]
     right[Expression[Leaf:Value:Integer:4] :3 Integer
      ]
     ]
    ]
  Expression[LeafExp:Column:AnsiString:4] :0 
   left[Expression[Operation:Concat:AnsiString:4]
    left[Expression[Operation:Concat:AnsiString:3]
     left[Expression[Leaf:Value:AnsiString:2] :x AnsiString
      ]
     right[Expression[Leaf:Value:AnsiString:2] :y AnsiString
      ]
     ]
    right[Expression[Leaf:Value:AnsiString:2] :z AnsiString
     ]
    ]
  Expression[LeafExp:Column:Large Int:8] :0 
   left[Expression[Leaf:Value:Large Int:8] :2147483648 Large Int
    ]
  Expression[LeafExp:Column:Float:8] :0 
   left[Expression[Leaf:Value:Float:8] :1.5 Float
    ]
  Expression[LeafExp:Column:Date:4] :0 
   left[Expression[Leaf:Value:Date:4] :2024-01-31 Date
    ]
 Table List 
  GLACCT, )DUMP"},
      {"hints",
       u"SELECT --& HINT NOJOINSWAP ADVANCEDJOINOPT EXCLUDEINDEX GLACCT.CODE, GLACCT.* FORCEINDEX DEBTORS.CODE CODE FROM GLACCT",
       uR"DUMP(Select HINT = No Join Swap HINT = No Cross Join Resolve INDEXES EXCLUDED = GLACCT.CODE, GLACCT.* FORCED INDEXES = DEBTORS.CODE
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, )DUMP"},
      {"selectivity hint",
       u"SELECT CODE FROM GLACCT WHERE KIND = 1 SELECTIVITY 0.2",
       uR"DUMP(Select
 Column List 
  Expression[Leaf:Column:AnsiString:10] GLACCT.CODE:10 
 Table List 
  GLACCT, 
 WhereClause
  Expression[Logical Op:Equal:Boolean:2] Selectivity overriden :  0.2000
   left[Expression[Leaf:Column:Integer:4] GLACCT.KIND:4 
    ]
   right[Expression[Leaf:Value:Integer:4] :1 Integer
    ])DUMP"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      auto st = fx.Prepare(c.Sql);
      EXPECT_EQ(StringToUTF8(WithoutCR(st->ToString(0, String()))), StringToUTF8(c.Dump));
    } catch (const Exception& e) {
      ADD_FAILURE() << StringToUTF8(e.Message());
    }
  }
}

TEST(QueryTreeBuilder, StructureOfJoinsUnionsAndParameters) {
  TFixture fx;
  auto st = fx.Prepare(u"SELECT A.CODE FROM GLACCT A LEFT JOIN DEBTORS B ON B.GLCODE = A.CODE JOIN DEBTORS C ON C.CODE = B.CODE");
  ASSERT_EQ(st->GetTableJoinCount(), 2);
  EXPECT_EQ(st->GetTableJoin(0)->GetJoinType(), jtLeftOuter);
  EXPECT_EQ(st->GetTableJoin(1)->GetJoinType(), jtInner);
  EXPECT_EQ(st->GetTableJoin(1)->GetLeft(), st->GetTableJoin(0));
  EXPECT_TRUE(st->GetTableJoin(0)->IsPartOfJoin);

  auto u = fx.Prepare(u"SELECT CODE FROM GLACCT UNION ALL SELECT CODE FROM DEBTORS UNION SELECT GLCODE FROM DEBTORS");
  ASSERT_NE(u->GetUnionSelect(), nullptr);
  ASSERT_NE(u->GetUnionSelect()->GetUnionSelect(), nullptr);
  EXPECT_EQ(u->GetUnionType(), utUnionAll);
  EXPECT_EQ(u->GetUnionSelect()->GetUnionType(), utUnion);
  EXPECT_EQ(u->GetUnionSelect()->GetUnionSelect()->GetUnionType(), utNoUnion);
  EXPECT_EQ(u->GetUnionList().size(), 2u);

  auto agg = fx.Prepare(u"SELECT KIND, SUM(BAL), COUNT(*) + 1 FROM GLACCT GROUP BY KIND");
  auto aggregates = agg->GetAggregateExpressions();
  ASSERT_EQ(aggregates->Count(), 2);
  // an expression holding an aggregate is taken whole
  EXPECT_EQ(aggregates->GetExpression(0), agg->GetSelectColumn(1));
  EXPECT_EQ(aggregates->GetExpression(1), agg->GetSelectColumn(2));
  EXPECT_EQ(agg->FindSrcField(u"KIND"), nullptr);  // the stand-in's row source has no field objects

  auto d = fx.Prepare(u"SELECT DISTINCT CODE FROM GLACCT ORDER BY CODE DESC");
  EXPECT_TRUE(d->IsDistinctSelect);
  EXPECT_TRUE(d->GetOrderByClause(0)->GetColumn()->IsDescending);

  // ":code" compares a required column: no NULL widening; a non-required one widens at Initialise.
  auto p = fx.Prepare(u"SELECT CODE FROM GLACCT WHERE NAME = :n");
  p->BindParams({{u"n", ftString, Variant(String())}});
  p->Initialise();
  EXPECT_EQ(p->GetWhereClause()->GetExpType(), etOr);
}

// Copies made by resolution keep each node's class and operands: an ORDER BY position naming
// a function item, NULLIF over a function, a BETWEEN and a CASE.
TEST(QueryTreeBuilder, CopiesKeepClassesAndOperands) {
  TFixture fx;
  auto st = fx.Prepare(u"SELECT CODE, UPPER(NAME) FROM GLACCT ORDER BY 2");
  TExpression* order = st->GetOrderByClause(0);
  EXPECT_EQ(order->GetColumn()->OrderColumnIndex, 1);
  EXPECT_EQ(order->ToText(), st->GetSelectColumn(1)->ToText());
  EXPECT_NE(order, st->GetSelectColumn(1));

  auto n = fx.Prepare(u"SELECT NULLIF(UPPER(NAME), 'A') FROM GLACCT");
  TExpression* caseExp = n->GetSelectColumn(0)->GetLeft();
  EXPECT_NE(StringToUTF8(caseExp->ToText()).find("Else  Convert UPPER( Convert GLACCT.NAME)"), std::string::npos)
      << StringToUTF8(caseExp->ToText());

  TSelectStatement holder(nullptr);
  TExpression* source = CreateCondition(u"A BETWEEN 1 AND 2 OR CASE WHEN B = 1 THEN C END IN (1, 2)");
  TExpression* copy = source->CloneTree();
  EXPECT_EQ(copy->ToText(), source->ToText());
  EXPECT_NE(copy->GetLeft(), source->GetLeft());
}

// A statement's copy: the same tables, its own clauses and joins, the union chain copied whole.
TEST(QueryTreeBuilder, StatementCopies) {
  TFixture fx;
  auto u = fx.Prepare(
      u"SELECT CODE FROM GLACCT UNION SELECT CODE FROM DEBTORS UNION ALL SELECT GLCODE FROM DEBTORS WHERE BAL > 1");
  auto c = u->Clone(nullptr);
  ASSERT_EQ(c->GetUnionList().size(), 2u);
  EXPECT_EQ(c->GetUnionSelect(), c->GetUnionList()[0]);
  EXPECT_EQ(c->GetUnionList()[0]->GetUnionSelect(), c->GetUnionList()[1]);
  EXPECT_EQ(c->GetUnionList()[1]->GetUnionType(), utNoUnion);
  EXPECT_EQ(c->ToString(0, String()), u->ToString(0, String()));
  EXPECT_NE(c->GetUnionList()[1]->GetWhereClause(), u->GetUnionList()[1]->GetWhereClause());
  EXPECT_EQ(c->GetTable(0), u->GetTable(0));

  auto j = fx.Prepare(u"SELECT A.CODE FROM GLACCT A LEFT JOIN DEBTORS B ON B.GLCODE = A.CODE JOIN DEBTORS C ON C.CODE = B.CODE");
  auto jc = j->Clone(nullptr);
  ASSERT_EQ(jc->GetTableJoinCount(), 2);
  EXPECT_EQ(jc->GetTableJoin(1)->GetLeft(), jc->GetTableJoin(0));
  EXPECT_EQ(jc->GetTableJoin(0)->GetLeft(), j->GetTableJoin(0)->GetLeft());
  EXPECT_NE(jc->GetTableJoin(0)->GetJoinCondition(), j->GetTableJoin(0)->GetJoinCondition());
  EXPECT_EQ(jc->ToString(0, String()), j->ToString(0, String()));
}

// Under ODBC a Boolean compared with a letter becomes a truth test, the whole clause included.
TEST(QueryTreeBuilder, BooleanLettersUnderODBC) {
  TFixture fx;
  auto yes = fx.Prepare(u"SELECT AMOUNT FROM SALES WHERE POSTED = 'yes'", false, false, true);
  EXPECT_EQ(yes->GetWhereClause()->GetExpType(), etTrue);
  EXPECT_EQ(yes->GetWhereClause()->GetLeft()->GetColumn()->GetColumnName(), u"POSTED");
  auto no = fx.Prepare(u"SELECT AMOUNT FROM SALES WHERE 'F' = POSTED AND AMOUNT > 0", false, false, true);
  EXPECT_EQ(no->GetWhereClause()->GetLeft()->GetExpType(), etFalse);
  EXPECT_THROW(fx.Prepare(u"SELECT AMOUNT FROM SALES WHERE POSTED = 'yes'"), DataTypeMismatchException);
  EXPECT_THROW(fx.Prepare(u"SELECT AMOUNT FROM SALES WHERE POSTED = 'maybe'", false, false, true),
               DataTypeMismatchException);
}

// Every refusal of the builder and every message of resolution, with its exact text.
TEST(QueryTreeBuilder, RefusalsAndResolutionMessages) {
  TFixture fx;
  fx.Catalogue.Denied = u"DE\\Perm";
  struct TCase {
    const char* Name;
    const char16_t* Sql;
    const char16_t* Message;
    bool CheckPermissions = false;
  } cases[] = {
      {"not a query", u"DELETE FROM GLACCT", u"SELECT statements only"},
      {"except", u"SELECT CODE FROM GLACCT EXCEPT SELECT CODE FROM DEBTORS", u"EXCEPT operator not supported"},
      {"intersect", u"SELECT CODE FROM GLACCT INTERSECT SELECT CODE FROM DEBTORS", u"INTERSECT operator not supported"},
      {"cross join", u"SELECT G.CODE FROM GLACCT G CROSS JOIN DEBTORS D", u"Error in Sql Query: Cross join not supported."},
      {"natural join", u"SELECT G.CODE FROM GLACCT G NATURAL JOIN DEBTORS D", u"Error in Sql Query: Natural join not supported."},
      {"join using", u"SELECT G.CODE FROM GLACCT G JOIN DEBTORS D USING (CODE)", u"Error in Sql Query: Join column list not supported."},
      {"derived table", u"SELECT * FROM (SELECT CODE FROM GLACCT) X", u"Table sub queries are not supported"},
      {"exists", u"SELECT CODE FROM GLACCT WHERE EXISTS (SELECT CODE FROM DEBTORS)",
       u"Ledgora Sql does not currently support this form of subquery."},
      {"in sub-query", u"SELECT CODE FROM GLACCT WHERE CODE IN (SELECT CODE FROM DEBTORS)",
       u"Ledgora Sql does not currently support this form of subquery."},
      {"sub-query in aggregate", u"SELECT SUM((SELECT MAX(BAL) FROM DEBTORS)) FROM GLACCT",
       u"Cannot perform an aggregate function on an expression containing an aggregate or a subquery."},
      {"unknown table", u"SELECT CODE FROM NOSUCH", u"Table not found: NOSUCH"},
      {"no permission", u"SELECT CODE FROM DEBTORS", u"No permission to query table: DEBTORS", true},
      {"permission not checked", u"SELECT CODE FROM DEBTORS", u"(accepted)"},
      {"permitted module", u"SELECT CODE FROM GLACCT", u"(accepted)", true},
      {"unknown column", u"SELECT NOPE FROM GLACCT", u"Invalid Column Name \"NOPE\"."},
      {"unknown qualified column", u"SELECT X.CODE FROM GLACCT G", u"Invalid Column Name \"CODE\" or table correlation name \"X\"."},
      {"ambiguous", u"SELECT CODE FROM GLACCT, DEBTORS", u"Ambiguous column reference: CODE"},
      {"bad star", u"SELECT X.* FROM GLACCT A", u"Invalid table correlation name \"X\"."},
      {"order position", u"SELECT CODE, NAME FROM GLACCT ORDER BY 3",
       u"The Order by Position number 3 is out of range of the number of items in the select list."},
      {"order sub-query", u"SELECT CODE FROM GLACCT ORDER BY (SELECT MAX(BAL) FROM DEBTORS)",
       u"Sub Query expressions not supported in Order by"},
      {"no group by", u"SELECT CODE, SUM(BAL) FROM GLACCT",
       u"Column 'GLACCT.CODE' is invalid in the select list because it is not contained in an aggregate function and there is no GROUP BY clause."},
      {"not grouped", u"SELECT CODE, SUM(BAL) FROM GLACCT GROUP BY KIND",
       u"Column 'GLACCT.CODE' is invalid in the select list because it is not contained in either an aggregate function or the GROUP BY clause."},
      {"having", u"SELECT KIND, SUM(BAL) FROM GLACCT GROUP BY KIND HAVING CODE = 'A'",
       u"Column 'GLACCT.CODE' is invalid in the HAVING clause because it is not contained in either an aggregate function or the GROUP BY clause."},
      {"aggregate in case", u"SELECT CASE WHEN 1 = 1 THEN SUM(BAL) END FROM GLACCT",
       u"Column 'GLACCT.BAL' not allowed as aggregate within case expression."},
      {"case in aggregate", u"SELECT SUM(CASE WHEN KIND = 1 THEN BAL ELSE 0 END) FROM GLACCT", u"(accepted)"},
      {"case column outside aggregate", u"SELECT CASE WHEN KIND = 1 THEN SUM(BAL) END FROM GLACCT",
       u"Column 'GLACCT.KIND' is invalid in the select list because it is not contained in an aggregate function and there is no GROUP BY clause."},
      {"distinct order", u"SELECT DISTINCT CODE FROM GLACCT ORDER BY NAME",
       u"Column name 'GLACCT.NAME' is invalid in the ORDER BY clause because it must appear in the select list if SELECT DISTINCT is specified."},
      {"nested aggregate", u"SELECT SUM(MAX(BAL)) FROM GLACCT", u"Nested Aggregate functions are not allowed"},
      {"union count", u"SELECT CODE, NAME FROM GLACCT UNION SELECT CODE FROM DEBTORS",
       u"Queries in an SQL statement containing a UNION operator must have an equal number of expressions in their target lists."},
      {"union types", u"SELECT CODE FROM GLACCT UNION SELECT BAL FROM DEBTORS",
       u"Expression in SQL statement containing a UNION operator must have the same datatype as corresponding expression."},
      {"union order", u"SELECT CODE FROM GLACCT UNION SELECT CODE FROM DEBTORS ORDER BY NAME",
       u"ORDER BY items must appear in the select list if the statement contains a UNION operator."},
      {"join condition", u"SELECT A.CODE FROM GLACCT A, DEBTORS C LEFT OUTER JOIN DEBTORS B ON A.CODE = C.CODE",
       u"Condition A.CODE = C.CODE is invalid because A.CODE does not belong to the joined tables. "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    String got = fx.Refusal(c.Sql, c.CheckPermissions);
    EXPECT_EQ(StringToUTF8(got), StringToUTF8(c.Message));
  }
}

// Criteria added to a prepared statement join its WHERE clause and reach every union member.
TEST(QueryTreeBuilder, CriteriaAddedAfterPreparation) {
  TFixture fx;
  auto st = fx.Prepare(u"SELECT CODE FROM GLACCT WHERE KIND = 1");
  st->AddCriteria(u"BAL > 10", false);
  st->AddCriteria(u"NAME = 'X'", false);
  st->ResolveAll(nullptr, {}, false);
  EXPECT_EQ(StringToUTF8(st->GetWhereClause()->ToText()),
            "(GLACCT.NAME = X And (GLACCT.BAL >  Convert 10 And GLACCT.KIND = 1))");

  auto u = fx.Prepare(u"SELECT CODE FROM GLACCT UNION SELECT CODE FROM DEBTORS WHERE BAL > 0");
  u->AddCriteria(u"CODE = 'A'", false);
  u->ResolveAll(nullptr, {}, false);
  ASSERT_NE(u->GetWhereClause(), nullptr);
  TExpression* memberWhere = u->GetUnionSelect()->GetWhereClause();
  ASSERT_NE(memberWhere, nullptr);
  EXPECT_EQ(memberWhere->GetExpType(), etAnd);
  EXPECT_EQ(StringToUTF8(memberWhere->GetLeft()->ToText()), "DEBTORS.CODE = A");

  auto two = fx.Prepare(u"SELECT CODE FROM GLACCT UNION SELECT D.CODE FROM DEBTORS D, GLACCT G");
  try {
    two->AddCriteria(u"CODE = 'A'", false);
    FAIL();
  } catch (const NoLogException& e) {
    EXPECT_EQ(e.Message(), u"Queries with UNION can only be filtered if 1 table is involved.");
  }
}

// The text form of a condition raises the parser's error instead of returning part of a tree.
TEST(QueryTreeBuilder, CreateConditionRaisesOnBadText) {
  TFixture fx;
  auto st = std::make_unique<TSelectStatement>(nullptr);
  TExpression* ok = CreateCondition(u"A = 1 AND B > 2");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetExpType(), etAnd);
  EXPECT_THROW(CreateCondition(u"A = = 1"), ZervaneSqlException);
  EXPECT_THROW(CreateCondition(u"A = 1 AND"), ZervaneSqlException);
}

// Hostile statements prepare and evaluate, or fail with an engine error; never a crash.
TEST(QueryTreeBuilder, HostileInputs) {
  TFixture fx;
  String ors = u"SELECT CODE FROM GLACCT WHERE ";
  for (int i = 0; i < 10000; ++i) ors += (i ? u" OR KIND = " : u"KIND = ") + IntToStr(i);
  auto st = fx.Prepare(ors);
  // Over no row every comparison with a column is false; a literal match makes the chain true.
  TConditionEvaluator cond;
  EXPECT_FALSE(cond.Evaluate(st->GetWhereClause(), nullptr));
  String literalOrs = u"SELECT CODE FROM GLACCT WHERE ";
  for (int i = 0; i < 10000; ++i) literalOrs += (i ? u" OR 1 = " : u"1 = ") + IntToStr(10000 - i);
  auto s1 = fx.Prepare(literalOrs);
  EXPECT_TRUE(cond.Evaluate(s1->GetWhereClause(), nullptr));

  String sum = u"SELECT ";
  for (int i = 0; i < 10000; ++i) sum += i ? u" + 1" : u"1";
  sum += u" FROM GLACCT";
  auto s2 = fx.Prepare(sum);
  TExpressionEvaluator ev;
  int32_t total = 0;
  std::memcpy(&total, ev.Evaluate(s2->GetSelectColumn(0), nullptr), 4);
  EXPECT_EQ(total, 10000);

  // 200 nested parentheses are deeper than the parser takes: an engine error, not a crash.
  for (const String& nested : {u"SELECT " + String(200, u'(') + u"KIND" + String(200, u')') + u" FROM GLACCT",
                                u"SELECT CODE FROM GLACCT WHERE " + String(200, u'(') + u"KIND = 1" + String(200, u')')}) {
    try {
      auto deep = fx.Prepare(nested);
      EXPECT_NE(deep, nullptr);
    } catch (const ZervaneSqlException&) {
    }
  }

  String in = u"SELECT CODE FROM GLACCT WHERE KIND IN (";
  for (int i = 0; i < 100000; ++i) in += (i ? u", " : u"") + IntToStr(i);
  in += u")";
  auto s4 = fx.Prepare(in);
  EXPECT_FALSE(cond.Evaluate(s4->GetWhereClause(), nullptr));
  String literalIn = u"SELECT CODE FROM GLACCT WHERE 99999 IN (";
  for (int i = 0; i < 100000; ++i) literalIn += (i ? u", " : u"") + IntToStr(i);
  auto s5 = fx.Prepare(literalIn + u")");
  EXPECT_TRUE(cond.Evaluate(s5->GetWhereClause(), nullptr));

  // CASE nested in its ELSE branches as deep as the parser takes prepares and evaluates.
  String nestedCase = u"1";
  for (int i = 0; i < 12; ++i) nestedCase = u"CASE WHEN 1 = 2 THEN 0 ELSE " + nestedCase + u" END";
  auto s6 = fx.Prepare(u"SELECT " + nestedCase + u" FROM GLACCT");
  total = 0;
  std::memcpy(&total, ev.Evaluate(s6->GetSelectColumn(0), nullptr), 4);
  EXPECT_EQ(total, 1);

  String cases = u"SELECT CASE WHEN KIND = 1 THEN (SELECT MAX(BAL) FROM DEBTORS) ELSE 0 END FROM GLACCT";
  EXPECT_NO_THROW(fx.Prepare(cases));
}

}  // namespace
}  // namespace ledgora::sql
