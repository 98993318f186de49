// The rule engine of the SQL parser: runs the rules of uPsm92Tables with the rule skeleton
// every rule follows (tree pair, kept and dropped tokens, imaginary roots, trials, error
// recovery to the follow set), the lookahead tests of the decisions and the semantic
// predicates the grammar names. Inside a trial a failure is returned, not thrown, and the
// outcome of every guessed rule is remembered per position. The frame, the entry rules and the
// tree dump stay in uPsm92Parser.cpp.
#include "uPsm92Parser.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "uPsm92Memo.h"
#include "uPsm92Tables.h"

namespace ledgora {

using namespace psm92;

namespace {

bool Member(int Set, int Type) {
  if (Set < 0 || Type < 0 || Type >= kSetWords * 64) return false;
  return (kSets[Set][Type / 64] >> (Type % 64)) & 1u;
}

// Stack the deepest rule call leaves free for the frames between two guard checks and for
// the way out with the refusal (a sanitizer build's frames are several times larger).
#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t kStackHeadroom = 256 * 1024;
#else
constexpr uintptr_t kStackHeadroom = 64 * 1024;
#endif

// The lowest stack address a rule call may start at on this thread (a stack smaller than
// twice the headroom keeps half of itself free); 0 when the thread's stack cannot be told
// (only the depth guard then holds).
uintptr_t StackFloor() {
  thread_local const uintptr_t floor = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t(0);
    void* low = nullptr;
    size_t size = 0;
    const bool ok = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    return ok ? reinterpret_cast<uintptr_t>(low) + std::min<uintptr_t>(kStackHeadroom, size / 2) : uintptr_t(0);
  }();
  return floor;
}

// True when the thread's stack has less than the headroom left: the guard refuses the
// nesting there, whatever stack the thread was given.
bool StackNearlyOut() {
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < StackFloor();
}

bool BeginsIdentifier(int t) {
  return t == TT_INTRODUCER || t == TT_DELIMITED_ID || t == TT_REGULAR_ID || t == TT_NAME ||
         t == TT_ADA || t == TT_YEAR || t == TT_MONTH || t == TT_DAY;
}

}  // namespace

// The working record of one rule call: the tree pair (which owns the nodes collected until the
// rule hands them over) and the root chosen for the rule.
struct TPsm92Parser::TFrame {
  AST* Root = nullptr;  // first node of the collected chain
  AST* Last = nullptr;  // where the next child is appended
  int RootType = -1;
  int RootText = -1;
  ~TFrame() { delete Root; }  // a tree not handed over (error, or an exception passing)
  AST* Release() {
    AST* r = Root;
    Root = Last = nullptr;
    return r;
  }
};

namespace {

// What the engine derives from the tables once per process.
struct TEngineTables {
  // Rules that call no other rule cost less to run again than to look up; only the others
  // are remembered while guessing (an optimisation only: outcomes are the same either way).
  bool Remember[ru_Count];
  // The node texts with their lengths, so that making a node does not measure its text.
  std::vector<StringView> Texts;

  TEngineTables() {
    for (int r = 0; r < ru_Count; ++r) Remember[r] = CallsRules(kRules[r].Body);
    for (int t = 0; t < kTextCount; ++t) Texts.emplace_back(kTexts[t]);
  }
  static bool CallsRules(int Elem) {
    const TGElem& e = kElems[Elem];
    switch (e.Kind) {
      case ekRule:
        return true;
      case ekSeq:
        for (int i = 0; i < e.B; ++i)
          if (CallsRules(kLists[e.A + i])) return true;
        return false;
      case ekChoice:
      case ekOpt:
      case ekStar:
        for (int i = 0; i < e.B; ++i)
          if (CallsRules(kAlts[e.A + i].Body) || kAlts[e.A + i].Trial >= 0) return true;
        return false;
      default:
        return false;
    }
  }
};

const TEngineTables& EngineTables() {
  static const TEngineTables tables;
  return tables;
}

}  // namespace

// Keys hold the low 32 bits of the position and lengths 31 bits; beyond that nothing is
// remembered (which only costs time).
bool TPsm92Parser::MemoFind(int What, Int64 At, Int64& End) const {
  if (At > UINT32_MAX) return false;
  const TMemoTable::TSlot* hit = FMemo->Find((static_cast<uint64_t>(What + 1) << 32) | static_cast<uint64_t>(At));
  if (!hit) return false;
  End = hit->Length < 0 ? -1 : At + hit->Length;
  return true;
}

void TPsm92Parser::MemoStore(int What, Int64 At, Int64 End) {
  if (At > UINT32_MAX || End - At > INT32_MAX) return;
  FMemo->Store((static_cast<uint64_t>(What + 1) << 32) | static_cast<uint64_t>(At),
               End < 0 ? -1 : static_cast<int32_t>(End - At));
}

void TPsm92Parser::SkipUntil(int Set) {
  while (TypeAt(1) != EOF_TYPE && !Member(Set, TypeAt(1))) Next();
}

void TPsm92Parser::AdvanceTo(Int64 Index) {
  while (getTokenIndex() < Index) Next();
}

// Outside trials a failure raises the runtime's recognition error; inside one it is returned,
// which keeps failing guesses cheap (no unwinding through every rule of the tried sequence).
bool TPsm92Parser::FailNoViableAlt() {
  if (Guessing()) return false;
  throw NoViableAltException(LT(1), getFilename());
}

bool TPsm92Parser::FailMismatch(int Expected) {
  if (Guessing()) return false;
  throw MismatchedTokenException(getTokenNames(), LT(1), Expected, false, getFilename());
}

// Appends a node (with its whole sibling chain) to the pair: the first one becomes the
// pair's root, later ones follow the last child; the last child then moves to the chain's end.
void TPsm92Parser::AddChild(TFrame& F, AST* Node) {
  if (!Node) return;
  if (!F.Root)
    F.Root = Node;
  else
    F.Last->SetNextSibling(Node);
  F.Last = Node;
  while (F.Last->getNextSibling()) F.Last = F.Last->getNextSibling();
}

bool TPsm92Parser::Pred(int Id) {
  switch (Id) {
    case pr_compat:
      return FCompatibilityMode;
    case pr_notcompat:
      return !FCompatibilityMode;
    case pr_notasterisk3:  // "s.*" never takes s as a schema
      return TypeAt(3) != TT_ASTERISK;
    case pr_declmore: {  // another variable or condition declaration, not a cursor's
      if (TypeAt(1) != TT_DECLARE || !BeginsIdentifier(TypeAt(2))) return false;
      int a3 = TypeAt(3), a4 = TypeAt(4);
      if (a3 == TT_CURSOR) return false;
      if ((a3 == TT_INSENSITIVE || a3 == TT_SCROLL) && a4 == TT_CURSOR) return false;
      if (a3 == TT_INSENSITIVE && a4 == TT_SCROLL && TypeAt(5) == TT_CURSOR) return false;
      return true;
    }
    case pr_cursormore:
      return TypeAt(1) == TT_DECLARE && BeginsIdentifier(TypeAt(2)) && TypeAt(3) != TT_HANDLER;
    case pr_sortkeyend: {  // a column reference is the sort key only when the key ends there
      int t = TypeAt(1);
      return t == TT_EOF || t == TT_SEMICOLON || t == TT_COMMA || t == TT_COLLATE ||
             t == TT_ASC || t == TT_DESC || t == TT_FOR || t == TT_INTO || t == TT_DO;
    }
    case pr_introducer:
      return TypeAt(1) == TT_INTRODUCER;
    case pr_nointroducer:
      return TypeAt(1) != TT_INTRODUCER;
    default:
      return false;
  }
}

// The first alternative whose lookahead, gate and trial all hold, or -1.
int TPsm92Parser::Choose(int First, int Count) {
  // Trials rewind, so the two tokens ahead stay the same for every alternative.
  const int la1 = TypeAt(1);
  int la2 = -1;
  for (int i = 0; i < Count; ++i) {
    const TGAlt& a = kAlts[First + i];
    if (!Member(a.Look1, la1)) continue;
    if (a.Look2 >= 0) {
      if (la2 < 0) la2 = TypeAt(2);
      if (!Member(a.Look2, la2)) continue;
    }
    if (a.Gate >= 0 && !Pred(a.Gate)) continue;
    if (a.Trial >= 0 && !RunTrial(a.Trial)) continue;
    return i;
  }
  return -1;
}

// Runs the sequence of a trial with trees and reports off, then rewinds to the mark. Only a
// recognition failure fails a trial; anything else passes through (the depth guard among
// them), with the mark rewound and the guessing level restored on the way.
bool TPsm92Parser::RunTrial(int Elem) {
  const Int64 start = getTokenIndex();
  Int64 end;
  if (MemoFind(kTrialMemo + Elem, start, end)) return end >= 0;
  Integer m = mark();
  ++getInputState()->guessing;
  struct TRestore {
    TPsm92Parser& P;
    Integer M;
    ~TRestore() {
      P.rewind(M);
      --P.getInputState()->guessing;
    }
  };
  bool ok;
  {
    TRestore restore{*this, m};
    TFrame scratch;
    ok = Exec(Elem, scratch);
  }
  MemoStore(kTrialMemo + Elem, start, ok ? start : -1);  // a trial rewinds: it reads nothing
  return ok;
}

bool TPsm92Parser::Exec(int Elem, TFrame& F) {
  const TGElem& e = kElems[Elem];
  switch (e.Kind) {
    case ekToken: {
      if (TypeAt(1) != e.A) return FailMismatch(e.A);
      if (!Guessing() && !(e.Flags & 1)) AddChild(F, astFactory->createAST(LT(1)));
      Next();
      return true;
    }
    case ekRule: {
      AST* r = nullptr;
      if (!RunRule(e.A, r)) return false;
      if (e.Flags & 1)
        delete r;
      else
        AddChild(F, r);
      return true;
    }
    case ekSeq:
      for (int i = 0; i < e.B; ++i)
        if (!Exec(kLists[e.A + i], F)) return false;
      return true;
    case ekChoice: {
      int i = Choose(e.A, e.B);
      if (i < 0) return FailNoViableAlt();
      return Exec(kAlts[e.A + i].Body, F);
    }
    case ekOpt: {
      int i = Choose(e.A, e.B);
      if (i >= 0) return Exec(kAlts[e.A + i].Body, F);
      if (!Member(e.C, TypeAt(1))) return FailNoViableAlt();
      return true;
    }
    case ekStar:
      for (;;) {
        Int64 before = getTokenIndex();
        int i = Choose(e.A, e.B);
        if (i < 0) return true;
        if (!Exec(kAlts[e.A + i].Body, F)) return false;
        if (getTokenIndex() == before) return true;  // a pass that read nothing would repeat forever
      }
    case ekImag:
      if (!Guessing()) AddChild(F, astFactory->createAST(e.A, EngineTables().Texts[e.B]));
      return true;
    case ekRoot:
      F.RootType = e.A;
      F.RootText = e.B;
      return true;
    case ekCheck:
      if (Pred(e.A)) return true;
      if (Guessing()) return false;
      throw RecognitionException(u"failed predicate", getFilename(), LT(1)->getLine(), LT(1)->getColumn());
  }
  return true;
}

// One rule call: the skeleton's steps. On a recognition error outside a trial the rule
// reports it, consumes one token, skips to its follow set and returns no tree (and true).
// Inside a trial it returns whether the rule matched; the outcome is remembered per rule and
// position, so a rule guessed again at the same place costs a lookup.
bool TPsm92Parser::RunRule(int Rule, AST*& Out) {
  Out = nullptr;
  const TGRule& r = kRules[Rule];
  if (FDepth >= kMaxRuleDepth || StackNearlyOut()) throw TDepthExceeded{};
  ++FDepth;
  struct TDepthGuard {
    int& D;
    ~TDepthGuard() { --D; }
  } guard{FDepth};
  TFrame f;
  f.RootType = r.RootType;
  f.RootText = r.RootText;
  if (Guessing()) {
    if (!EngineTables().Remember[Rule]) return Exec(r.Body, f);
    const Int64 start = getTokenIndex();
    Int64 end;
    if (MemoFind(Rule, start, end)) {
      if (end < 0) return false;
      AdvanceTo(end);
      return true;
    }
    bool ok = Exec(r.Body, f);
    MemoStore(Rule, start, ok ? getTokenIndex() : -1);
    return ok;
  }
  try {
    Exec(r.Body, f);
  } catch (const RecognitionException& e) {
    reportError(e);
    if (TypeAt(1) != EOF_TYPE) Next();
    SkipUntil(r.Follow);
    return true;  // the frame frees the partial tree
  }
  if (f.RootType < 0) {
    Out = f.Release();
  } else {
    Out = astFactory->createAST(f.RootType, EngineTables().Texts[f.RootText]);
    Out->SetFirstChild(f.Release());
  }
  return true;
}

}  // namespace ledgora
