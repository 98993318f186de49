#!/usr/bin/env python3
"""Compute the lookahead and follow sets of the SQL grammar and write the parser tables.

Usage: llsets.py GRAMMAR OUT_HEADER OUT_SOURCE      (writes both files)
       llsets.py --check GRAMMAR OUT_HEADER OUT_SOURCE  (exit 1 when they are not current)

The grammar file holds the token vocabulary (%token lines), the entry rules (%start) and the
rules in an EBNF notation with tree annotations:

    rule_name [-> ROOT_TYPE "text"] : alternative | alternative ;

Elements of an alternative:
    NAME        a token (keywords by their text, any letter case; other tokens by name); kept
    NAME!       a token matched but left out of the tree
    rule        a rule call whose tree is appended;  rule!  drops the tree
    ( ... )     a group; [ ... ] optional; { ... } zero or more times
    ( ... )=>   a trial (syntactic predicate) guarding the rest of the alternative
    ?pred       at the start of an alternative a gate of its decision, elsewhere a check
    #TYPE "t"   appends a new leaf of an imaginary (or keyword) type with a fixed text
    %TYPE "t"   sets the root that the rule puts over its children when it ends

Decisions are linear-approximate LL(2): an alternative is chosen when the next token lies in
its depth-1 lookahead set and, only when that set overlaps another alternative of the same
decision, the token after it lies in its depth-2 set.  Alternatives are tested in the order
written; a failed optional part checks the next token against what may follow it.
"""
import sys
import re

KEYWORD_LOW, KEYWORD_HIGH = 5, 251
IMAGINARY_LOW, IMAGINARY_HIGH = 252, 533
MAX_TYPE = 547
SET_WORDS = 9


class GrammarError(Exception):
    pass


def tokenize(text):
    toks = []
    pos = 0
    line = 1
    spec = re.compile(r'\s+|//[^\n]*|"(?:[^"\\]|\\.)*"|=>|->|[A-Za-z_][A-Za-z_0-9]*|-?\d+|[()\[\]{}|;:!^%#?<>]')
    while pos < len(text):
        m = spec.match(text, pos)
        if not m:
            raise GrammarError(f"line {line}: cannot read {text[pos:pos+20]!r}")
        s = m.group(0)
        line += s.count('\n')
        if not (s.isspace() or s.startswith('//')):
            toks.append((s, line))
        pos = m.end()
    return toks


# Element kinds of the parsed grammar (also the kinds of the emitted tables).
class Tok:
    def __init__(self, ttype, drop): self.ttype, self.drop = ttype, drop
class Ref:
    def __init__(self, name, drop, line): self.name, self.drop, self.line = name, drop, line
class Block:
    def __init__(self, kind, alts): self.kind, self.alts = kind, alts  # kind: choice opt star
class Imag:
    def __init__(self, ttype, text): self.ttype, self.text = ttype, text
class Root:
    def __init__(self, ttype, text): self.ttype, self.text = ttype, text
class Check:
    def __init__(self, name): self.name = name
class Alt:
    def __init__(self, elems, trial, gate): self.elems, self.trial, self.gate = elems, trial, gate


class Grammar:
    def __init__(self, text):
        self.names = {}        # type -> name
        self.classes = {}      # type -> node class
        self.by_name = {}      # exact name -> type (first one wins)
        self.by_imag_name = {}  # exact name -> imaginary node type
        self.keywords = {}     # upper-case keyword text -> type
        self.rules = {}        # name -> (root, alts)
        self.order = []
        self.starts = []
        self.preds = []
        self.toks = tokenize(text)
        self.i = 0
        self.parse()

    def peek(self, k=0):
        return self.toks[self.i + k][0] if self.i + k < len(self.toks) else None

    def take(self, expect=None):
        if self.i >= len(self.toks):
            raise GrammarError("unexpected end of grammar")
        s, line = self.toks[self.i]
        if expect is not None and s != expect:
            raise GrammarError(f"line {line}: expected {expect!r}, found {s!r}")
        self.i += 1
        return s

    def line(self):
        return self.toks[self.i][1] if self.i < len(self.toks) else -1

    def token_type(self, name, tree=False):
        """A token written in a production: a keyword by its text, else a type by its name.
        In a tree annotation the exact name comes first, so PARAMETER there is the node type."""
        if tree and name in self.by_imag_name:
            return self.by_imag_name[name]
        if tree and name in self.by_name:
            return self.by_name[name]
        up = name.upper()
        if up in self.keywords:
            return self.keywords[up]
        if name in self.by_name:
            return self.by_name[name]
        raise GrammarError(f"line {self.line()}: unknown token {name}")

    def parse(self):
        while self.i < len(self.toks):
            s = self.peek()
            if s == '%' and self.peek(1) == 'token':
                self.take(); self.take()
                n = int(self.take()); name = self.take()
                if name.startswith('"'):
                    name = name[1:-1]
                self.names[n] = name
                self.by_name.setdefault(name, n)
                if IMAGINARY_LOW <= n <= IMAGINARY_HIGH:
                    self.by_imag_name[name] = n
                if KEYWORD_LOW <= n <= KEYWORD_HIGH and name not in NON_KEYWORDS:
                    self.keywords[name.upper()] = n
                nxt = self.peek()
                if nxt and re.match(r'^T[A-Za-z0-9]*[a-z][A-Za-z0-9]*$', nxt):
                    self.classes[n] = self.take()
                continue
            if s == '%' and self.peek(1) == 'start':
                self.take(); self.take()
                self.starts.append(self.take())
                continue
            name = self.take()
            if not re.match(r'^[a-z][A-Za-z_0-9]*$', name):
                raise GrammarError(f"line {self.line()}: rule name expected, found {name}")
            root = None
            if self.peek() == '->':
                self.take()
                root = (self.token_type(self.take(), tree=True), self.string())
            self.take(':')
            alts = self.alts()
            self.take(';')
            if name in self.rules:
                raise GrammarError(f"rule {name} defined twice")
            self.rules[name] = (root, alts)
            self.order.append(name)
        for n in range(MAX_TYPE + 1):
            if n not in self.names:
                raise GrammarError(f"token type {n} has no name")

    def string(self):
        s = self.take()
        if not s.startswith('"'):
            raise GrammarError(f"line {self.line()}: text expected, found {s}")
        return s[1:-1]

    def alts(self):
        alts = [self.alt()]
        while self.peek() == '|':
            self.take()
            alts.append(self.alt())
        return alts

    def alt(self):
        trial = None
        gate = None
        elems = []
        if self.peek() == '?':
            self.take(); gate = self.pred(self.take())
        # a trial is a parenthesised group directly followed by =>
        if self.peek() == '(':
            save = self.i
            self.take()
            inner = self.alts()
            self.take(')')
            if self.peek() == '=>':
                self.take()
                trial = inner
            else:
                self.i = save
        if gate is None and self.peek() == '?':
            self.take(); gate = self.pred(self.take())
        while self.peek() not in ('|', ')', ']', '}', ';', None):
            elems.append(self.element())
        return Alt(elems, trial, gate)

    def pred(self, name):
        if name not in self.preds:
            self.preds.append(name)
        return self.preds.index(name)

    def element(self):
        s = self.take()
        if s in ('(', '[', '{'):
            close = {'(': ')', '[': ']', '{': '}'}[s]
            alts = self.alts()
            self.take(close)
            return Block({'(': 'choice', '[': 'opt', '{': 'star'}[s], alts)
        if s == '#' or s == '%':
            t = self.token_type(self.take(), tree=True)
            text = self.string()
            return Imag(t, text) if s == '#' else Root(t, text)
        if s == '?':
            return Check(self.pred(self.take()))
        drop = False
        if self.peek() == '!':
            self.take(); drop = True
        if re.match(r'^[a-z][A-Za-z_0-9]*$', s):  # rules in lower case, tokens in capitals
            return Ref(s, drop, self.line())
        return Tok(self.token_type(s), drop)


# Types 5..251 that are not keywords (input tokens with a lexer rule of their own).
NON_KEYWORDS = {
    'PERIOD', 'INTRODUCER', 'DELIMITED_ID', 'REGULAR_ID', 'LEFT_PAREN', 'COMMA', 'RIGHT_PAREN',
    'UNSIGNED_INTEGER', 'EXACT_NUM_LIT', 'APPROXIMATE_NUM_LIT', 'NATIONAL_CHAR_STRING_LIT',
    'BIT_STRING_LIT', 'HEX_STRING_LIT', 'CHAR_STRING', 'EQUALS_OP', 'NOT_EQUALS_OP',
    'LESS_THAN_OP', 'GREATER_THAN_OP', 'LESS_THAN_OR_EQUALS_OP', 'GREATER_THAN_OR_EQUALS_OP',
    'CONCATENATION_OP', 'PLUS_SIGN', 'MINUS_SIGN', 'ASTERISK', 'SOLIDUS', 'COLON',
    'QUESTION_MARK', 'EMBDD_VARIABLE_NAME', 'LIT_ODBC_DATE_START', 'LIT_ODBC_DATE_END',
    'HINT_SIGN', 'SEMICOLON'}


class Analysis:
    """FIRST, FOLLOW and the depth-2 sets over the grammar with its blocks as helper symbols."""

    def __init__(self, g):
        self.g = g
        self.prods = {}   # symbol -> list of sequences (lists of symbols: int token or str)
        self.block_sym = {}
        self.count = 0
        self.trial_syms = []
        self.in_trial = 0
        self.trial_region = set()  # helper symbols of trial sequences
        for name in g.order:
            root, alts = g.rules[name]
            self.prods[name] = [self.seq(a.elems) for a in alts]
        for name in g.order:
            for a in g.rules[name][1]:
                self.trial(a)
        self.compute()

    def seq(self, elems):
        out = []
        for e in elems:
            if isinstance(e, Tok):
                out.append(e.ttype)
            elif isinstance(e, Ref):
                if e.name not in self.g.rules:
                    raise GrammarError(f"line {e.line}: unknown rule {e.name}")
                out.append(e.name)
            elif isinstance(e, Block):
                out.append(self.block(e))
        return out

    def block(self, b):
        if id(b) in self.block_sym:
            return self.block_sym[id(b)]
        self.count += 1
        sym = f"@{b.kind}{self.count}"
        self.block_sym[id(b)] = sym
        if self.in_trial:
            self.trial_region.add(sym)
        alts = [self.seq(a.elems) for a in b.alts]
        for a in b.alts:
            self.trial(a)
        if b.kind == 'choice':
            self.prods[sym] = alts
        elif b.kind == 'opt':
            self.prods[sym] = alts + [[]]
        else:
            self.prods[sym] = [a + [sym] for a in alts] + [[]]
        return sym

    def trial(self, a):
        """A trial checks only that its sequence matches a prefix of the input, so the sequence
        stands as a helper symbol of its own that anything may follow."""
        if not a.trial:
            return
        self.count += 1
        sym = f"@trial{self.count}"
        self.in_trial += 1
        self.prods[sym] = [self.seq(t.elems) for t in a.trial]
        self.in_trial -= 1
        self.trial_syms.append(sym)
        self.trial_region.add(sym)

    def compute(self):
        P = self.prods
        self.null = {s: False for s in P}
        self.first = {s: set() for s in P}
        self.len1 = {s: False for s in P}
        self.second = {s: set() for s in P}
        changed = True
        while changed:
            changed = False
            for s, alts in P.items():
                for a in alts:
                    n, f, l1, sec = self.seq_props(a)
                    if n and not self.null[s]:
                        self.null[s] = True; changed = True
                    if l1 and not self.len1[s]:
                        self.len1[s] = True; changed = True
                    if not f <= self.first[s]:
                        self.first[s] |= f; changed = True
                    if not sec <= self.second[s]:
                        self.second[s] |= sec; changed = True
        self.follow = {s: set() for s in P}
        for s in self.g.starts:
            self.follow[s].add(1)
        for s in self.trial_syms:
            self.follow[s] = set(range(MAX_TYPE + 1))
        changed = True
        while changed:
            changed = False
            for s, alts in P.items():
                for a in alts:
                    for i, x in enumerate(a):
                        if isinstance(x, int):
                            continue
                        # What a trial reads says nothing of what follows a rule elsewhere:
                        # recovery and decisions outside trials use the rules' own contexts.
                        if s in self.trial_region and x in self.g.rules:
                            continue
                        n, f, _, _ = self.seq_props(a[i + 1:])
                        add = set(f)
                        if n:
                            add |= self.follow[s]
                        if not add <= self.follow[x]:
                            self.follow[x] |= add; changed = True

    def sym_props(self, x):
        if isinstance(x, int):
            return False, {x}, True, set()
        return self.null[x], self.first[x], self.len1[x], self.second[x]

    def seq_props(self, a):
        """(nullable, FIRST, derives a string of length one, tokens in second place)."""
        if not a:
            return True, set(), False, set()
        n0, f0, l0, s0 = self.sym_props(a[0])
        n1, f1, l1, s1 = self.seq_props(a[1:])
        first = set(f0) | (f1 if n0 else set())
        sec = set(s0)
        if l0:
            sec |= f1
        if n0:
            sec |= s1
        len1 = (l0 and n1) or (n0 and l1)
        return n0 and n1, first, len1, sec

    def look(self, alt_seq, owner):
        """Depth-1 and depth-2 lookahead of one alternative of the decision of symbol owner."""
        n, f, l1, sec = self.seq_props(alt_seq)
        fol = self.follow[owner]
        look1 = set(f) | (fol if n else set())
        look2 = set(sec) | (fol if l1 else set())
        if n:
            look2 = set(range(MAX_TYPE + 1))
        return look1, look2


class Emitter:
    def __init__(self, g, an):
        self.g, self.an = g, an
        self.sets = []
        self.set_index = {}
        self.elems = []      # (kind, flags, a, b, c)
        self.lists = []
        self.alts = []       # (seq, look1, look2, trial, gate)
        self.texts = []
        self.text_index = {}
        self.rule_index = {n: i for i, n in enumerate(g.order)}
        self.rule_body = {}
        for n in g.order:
            root, alts = g.rules[n]
            if root:
                self.text_id(root[1])
            self.set_id(self.an.follow[n])
            self.rule_body[n] = self.decision('choice', alts, n) if len(alts) > 1 else self.sequence(alts[0].elems)

    def set_id(self, s):
        key = frozenset(s)
        if key not in self.set_index:
            self.set_index[key] = len(self.sets)
            self.sets.append(key)
        return self.set_index[key]

    def text_id(self, t):
        if t not in self.text_index:
            self.text_index[t] = len(self.texts)
            self.texts.append(t)
        return self.text_index[t]

    def add(self, kind, flags=0, a=0, b=0, c=0):
        self.elems.append((kind, flags, a, b, c))
        return len(self.elems) - 1

    def sequence(self, elems):
        ids = [self.element(e) for e in elems]
        start = len(self.lists)
        self.lists.extend(ids)
        return self.add('SEQ', 0, start, len(ids))

    def element(self, e):
        if isinstance(e, Tok):
            return self.add('TOKEN', 1 if e.drop else 0, e.ttype)
        if isinstance(e, Ref):
            return self.add('RULE', 1 if e.drop else 0, self.rule_index[e.name])
        if isinstance(e, Imag):
            return self.add('IMAG', 0, e.ttype, self.text_id(e.text))
        if isinstance(e, Root):
            return self.add('ROOT', 0, e.ttype, self.text_id(e.text))
        if isinstance(e, Check):
            return self.add('CHECK', 0, e.name)
        if isinstance(e, Block):
            return self.decision(e.kind, e.alts, self.an.block_sym[id(e)])
        raise GrammarError("unknown element")

    def decision(self, kind, alts, owner):
        seqs = [self.an.seq(a.elems) for a in alts]
        looks = [self.an.look(s, owner) for s in seqs]
        exit1 = self.an.follow[owner] if kind in ('opt', 'star') else set()
        rows = []
        for i, a in enumerate(alts):
            l1, l2 = looks[i]
            if kind == 'star':  # a further pass is followed by the loop itself
                l1, l2 = self.an.look(seqs[i] + [owner], owner)
            overlap = any(l1 & looks[j][0] for j in range(len(alts)) if j != i) or bool(l1 & exit1)
            trial = -1
            if a.trial:
                trial = self.decision('choice', a.trial, owner) if len(a.trial) > 1 else self.sequence(a.trial[0].elems)
            body = self.sequence(a.elems)
            rows.append((body, self.set_id(l1), self.set_id(l2) if overlap else -1, trial,
                         a.gate if a.gate is not None else -1))
        start = len(self.alts)
        self.alts.extend(rows)
        return self.add({'choice': 'CHOICE', 'opt': 'OPT', 'star': 'STAR'}[kind], 0, start, len(rows),
                        self.set_id(exit1) if kind == 'opt' else -1)

    @staticmethod
    def words(s):
        w = [0] * SET_WORDS
        for t in s:
            w[t // 64] |= 1 << (t % 64)
        return w

    def header(self):
        g = self.g
        out = [GENERATED, '#pragma once', '#include <cstdint>', '', 'namespace ledgora::psm92 {', '']
        seen = set()
        out.append('// Token types: the shared numbering of input tokens and tree node types.')
        for n in range(MAX_TYPE + 1):
            nm = g.names[n]
            if not re.match(r'^[A-Za-z_][A-Za-z_0-9]*$', nm):
                continue
            c = 'TT_' + nm.upper()
            if c in seen:
                c += '_NODE' if n >= 252 and n <= 533 else '_LEX'
            seen.add(c)
            out.append(f'constexpr int {c} = {n};')
        out.append(f'constexpr int kMaxTokenType = {MAX_TYPE};')
        out.append('')
        out.append('// Semantic predicates named in the grammar, in order of first use.')
        out.append('enum TPsm92Pred : int {')
        for i, p in enumerate(g.preds):
            out.append(f'  pr_{p} = {i},')
        out.append('};')
        out.append('')
        out.append('// Rules, in grammar order.')
        out.append('enum TPsm92Rule : int {')
        for i, r in enumerate(g.order):
            out.append(f'  ru_{r} = {i},')
        out.append(f'  ru_Count = {len(g.order)}')
        out.append('};')
        out.append('')
        out.append(STRUCTS)
        out.append('}  // namespace ledgora::psm92')
        return '\n'.join(out) + '\n'

    def source(self):
        g = self.g
        kinds = ['TOKEN', 'RULE', 'SEQ', 'CHOICE', 'OPT', 'STAR', 'IMAG', 'ROOT', 'CHECK']
        out = [GENERATED, '#include "uPsm92Tables.h"', '', 'namespace ledgora::psm92 {', '']
        out.append('const char16_t* const kTokenNames[kMaxTokenType + 1] = {')
        for n in range(MAX_TYPE + 1):
            out.append(f'  u"{g.names[n]}",')
        out.append('};')
        out.append('')
        out.append('const char* const kNodeClasses[kMaxTokenType + 1] = {')
        for n in range(MAX_TYPE + 1):
            c = g.classes.get(n)
            out.append(f'  "{c}",' if c else '  nullptr,')
        out.append('};')
        out.append('')
        kw = sorted(((nm.upper(), t) for nm, t in g.keywords.items()))
        out.append(f'const TKeyword kKeywords[{len(kw)}] = {{')
        for nm, t in kw:
            out.append(f'  {{"{nm}", {t}}},')
        out.append('};')
        out.append(f'const int kKeywordCount = {len(kw)};')
        out.append('')
        out.append(f'const uint64_t kSets[{len(self.sets)}][kSetWords] = {{')
        for s in self.sets:
            out.append('  {' + ', '.join(f'0x{w:x}ull' for w in self.words(s)) + '},')
        out.append('};')
        out.append(f'const int kSetCount = {len(self.sets)};')
        out.append('')
        out.append(f'const char16_t* const kTexts[{len(self.texts)}] = {{')
        for t in self.texts:
            out.append(f'  u"{t}",')
        out.append('};')
        out.append(f'const int kTextCount = {len(self.texts)};')
        out.append('')
        out.append(f'const TGElem kElems[{len(self.elems)}] = {{')
        for k, f, a, b, c in self.elems:
            out.append(f'  {{ek{k.capitalize()}, {f}, {a}, {b}, {c}}},')
        out.append('};')
        out.append(f'const int kElemCount = {len(self.elems)};')
        out.append('')
        out.append(f'const int32_t kLists[{max(1, len(self.lists))}] = {{')
        for i in range(0, len(self.lists), 16):
            out.append('  ' + ', '.join(str(x) for x in self.lists[i:i + 16]) + ',')
        out.append('};')
        out.append('')
        out.append(f'const TGAlt kAlts[{len(self.alts)}] = {{')
        for a in self.alts:
            out.append('  {' + ', '.join(str(x) for x in a) + '},')
        out.append('};')
        out.append('')
        sets_before, texts_before = len(self.sets), len(self.texts)
        out.append(f'const TGRule kRules[ru_Count] = {{')
        for n in g.order:
            root = g.rules[n][0]
            rt, rx = (root[0], self.text_id(root[1])) if root else (-1, -1)
            fol = self.set_id(self.an.follow[n])
            out.append(f'  {{"{n}", {self.rule_body[n]}, {rt}, {rx}, {fol}}},')
        out.append('};')
        out.append('')
        out.append('}  // namespace ledgora::psm92')
        return '\n'.join(out) + '\n'


STRUCTS = '''// The grammar as data: elements (tokens, rule calls, sequences, decisions, tree actions),
// the alternatives of each decision with their lookahead sets, and the rules.
enum TGElemKind : uint8_t {
  ekToken,   // a = token type; flags bit 0: left out of the tree
  ekRule,    // a = rule; flags bit 0: its tree is left out
  ekSeq,     // a = first index in kLists, b = count
  ekChoice,  // a = first index in kAlts, b = count: one alternative must apply
  ekOpt,     // as ekChoice; none may apply when the next token is in set c (the exit set)
  ekStar,    // as ekChoice, repeated while one applies
  ekImag,    // a = node type, b = text index: appends a new leaf
  ekRoot,    // a = node type, b = text index: the root the rule puts over its children
  ekCheck,   // a = predicate: a recognition error unless it holds
};
struct TGElem {
  TGElemKind Kind;
  uint8_t Flags;
  int32_t A, B, C;
};
struct TGAlt {
  int32_t Body;   // element
  int32_t Look1;  // set of the first token
  int32_t Look2;  // set of the second token, or -1 when the first token settles it
  int32_t Trial;  // element tried before the alternative is taken, or -1
  int32_t Gate;   // predicate that must hold, or -1
};
struct TGRule {
  const char* Name;
  int32_t Body;      // element
  int32_t RootType;  // imaginary root put over the children, or -1
  int32_t RootText;  // text index of the root
  int32_t Follow;    // set of the tokens that may follow the rule (error recovery)
};
struct TKeyword {
  const char* Text;  // upper case
  int Type;
};
constexpr int kSetWords = 9;
extern const char16_t* const kTokenNames[kMaxTokenType + 1];
extern const char* const kNodeClasses[kMaxTokenType + 1];
extern const TKeyword kKeywords[];
extern const int kKeywordCount;
extern const uint64_t kSets[][kSetWords];
extern const int kSetCount;
extern const char16_t* const kTexts[];
extern const int kTextCount;
extern const TGElem kElems[];
extern const int kElemCount;
extern const int32_t kLists[];
extern const TGAlt kAlts[];
extern const TGRule kRules[ru_Count];
'''

GENERATED = '// Generated by tools/llsets.py from Psm92.grammar; do not edit by hand.'


SELFTEST_GRAMMAR = """
%token 0 "<0>"
%token 1 EOF
%token 2 "<2>"
%token 3 NULL_TREE_LOOKAHEAD
%token 4 SEMICOLON
%token 5 A
%token 6 B
%token 7 C
%start s
s : x { SEMICOLON x } ;
x : A B | A C | [ B ] C ;
y : ( A )=> A | B ;
"""


def selftest():
    """Checks the set computations on a small grammar; returns a list of failures."""
    text = SELFTEST_GRAMMAR
    # pad the vocabulary so that every type up to MAX_TYPE has a name
    text += ''.join(f'%token {n} T{n}X\n' for n in range(8, MAX_TYPE + 1))
    g = Grammar(text)
    an = Analysis(g)
    fails = []
    def expect(what, got, want):
        if got != want:
            fails.append(f'{what}: got {sorted(got)}, want {sorted(want)}')
    expect('FIRST(x)', an.first['x'], {5, 6, 7})
    expect('FOLLOW(x)', an.follow['x'], {1, 4})
    expect('FOLLOW(s)', an.follow['s'], {1})
    expect('FOLLOW(y)', an.follow['y'], set())
    seqs = [an.seq(a.elems) for a in g.rules['x'][1]]
    l1, l2 = an.look(seqs[0], 'x')
    expect('LOOK1(x: A B)', l1, {5})
    expect('LOOK2(x: A B)', l2, {6})
    l1, l2 = an.look(seqs[2], 'x')
    expect('LOOK1(x: [B] C)', l1, {6, 7})
    expect('LOOK2(x: [B] C)', l2, {7, 1, 4})
    if an.null['x']:
        fails.append('x must not be nullable')
    return fails


def main(argv):
    if argv and argv[0] == '--selftest':
        fails = selftest()
        for f in fails:
            print('llsets selftest: ' + f)
        return 1 if fails else 0
    check = False
    if argv and argv[0] == '--check':
        check = True
        argv = argv[1:]
    if len(argv) != 3:
        print(__doc__)
        return 2
    gpath, hpath, cpath = argv
    with open(gpath, encoding='utf-8') as f:
        g = Grammar(f.read())
    an = Analysis(g)
    em = Emitter(g, an)
    outputs = {hpath: em.header(), cpath: em.source()}
    if check:
        stale = []
        for p, text in outputs.items():
            try:
                with open(p, encoding='utf-8') as f:
                    if f.read() != text:
                        stale.append(p)
            except OSError:
                stale.append(p)
        if stale:
            print('out of date: ' + ', '.join(stale) + ' (run tools/llsets.py)')
            return 1
        return 0
    for p, text in outputs.items():
        with open(p, 'w', encoding='utf-8') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv[1:]))
    except GrammarError as e:
        print(f'llsets: {e}', file=sys.stderr)
        sys.exit(2)
