// The token side of a parser's input: TokenQueue, a power-of-two ring of owned tokens;
// TokenBuffer, which gives any depth of lookahead over a TokenStream with deferred consumption
// and mark/rewind for syntactic predicates; and TParserSharedInputState.
//
// TokenBuffer states: consume only counts (numToConsume); the count is applied by the next
// LT/LA, mark or rewind (syncConsume). With no mark open an applied consume frees the front
// token; with a mark open it advances markerOffset instead, so every token since the oldest
// open mark stays in the queue and rewind can return to any open mark. Marks nest and are
// released in nested order. After the last mark is released the queue keeps markerOffset
// consumed tokens in front of LT(1); they are dropped one per later consume.
#pragma once

#include <memory>
#include <vector>

#include "Token.h"

namespace ledgora {

class TokenQueue {
 public:
  // Capacity 16 for minSize < 0, else the smallest power of two >= max(minSize, 2); requests
  // of 2^30 and more get 2^30 (the ring must stay a power of two for its mask).
  explicit TokenQueue(Integer minSize);
  ~TokenQueue() = default;
  TokenQueue(const TokenQueue&) = delete;
  TokenQueue& operator=(const TokenQueue&) = delete;

  // Takes ownership of tok; doubles the ring first when it is full.
  void append(std::unique_ptr<Token> tok);
  // The entry idx places behind the first (not owned by the caller).
  Token* elementAt(Integer idx) const {
    return buffer[static_cast<size_t>((offset + idx) & sizeLessOne)].get();
  }
  // Frees the first token.
  void removeFirst();
  // Frees every queued token and empties the ring.
  void reset();

  Integer capacity() const { return static_cast<Integer>(buffer.size()); }

  std::vector<std::unique_ptr<Token>> buffer;  // the ring; its length is the capacity
  Integer sizeLessOne = 0;                     // capacity - 1, the index mask
  Integer offset = 0;                          // ring index of the first entry
  Integer nbrEntries = 0;                      // queued tokens

 private:
  void init(Integer capacity);
  void expand();
};

class TokenBuffer {
 public:
  explicit TokenBuffer(std::shared_ptr<TokenStream> input);
  virtual ~TokenBuffer();
  TokenBuffer(const TokenBuffer&) = delete;
  TokenBuffer& operator=(const TokenBuffer&) = delete;

  // The i-th token ahead (i >= 1), read from the stream when needed; it stays owned by the
  // buffer. Errors of the stream pass out unchanged.
  Token* LT(Integer i) {
    // Fast path (an optimisation only): no consume pending and the token already queued.
    if (numToConsume == 0 && i >= 1 && queue->nbrEntries >= markerOffset + i) return queue->elementAt(markerOffset + i - 1);
    return LTFill(i);
  }
  // The type of LT(i); a stream that hands out no token reads as the end of input, so that
  // loops skipping to a token set always end.
  Integer LA(Integer i) {
    const Token* T = LT(i);
    return T != nullptr ? T->get_Type() : EOF_TYPE;
  }
  // Allocation-free: the token is dropped at the next fill, mark or rewind.
  void consume() { ++numToConsume; }
  // Opens a mark and returns the position to rewind to.
  Integer mark();
  // Returns to a position from mark and closes that mark.
  void rewind(Integer aMark);
  // Counters to 0, queued tokens freed.
  void reset();
  virtual std::shared_ptr<TokenStream> getInput() const { return input; }

  // The position of LT(1) counted in tokens from the start of the input (or the last reset).
  // Rewinding moves it back; recognisers key remembered trial outcomes by it.
  Int64 index() const { return dropped + markerOffset + numToConsume; }
  Integer openMarks() const { return nMarkers; }
  const TokenQueue& getQueue() const { return *queue; }

 protected:
  void fill(Integer amount);
  void syncConsume();
  Token* LTFill(Integer i);

  std::shared_ptr<TokenStream> input;
  Integer nMarkers = 0;       // open marks
  Integer markerOffset = 0;   // queue index of LT(1)
  Integer numToConsume = 0;   // consumes not yet applied
  std::unique_ptr<TokenQueue> queue;
  Int64 dropped = 0;          // tokens freed from the front of the queue since the start
};

// What parsers sharing one input share: the token buffer (not owned by the state), the depth
// of syntactic predicates being tried, and the file name reported in errors.
class TParserSharedInputState {
 public:
  TParserSharedInputState() = default;
  virtual ~TParserSharedInputState() = default;
  // guessing 0, empty file name, and the buffer reset.
  virtual void reset();

  TokenBuffer* input = nullptr;  // not owned by the state
  Integer guessing = 0;          // nesting depth of syntactic predicates being tried
  String filename;
};

}  // namespace ledgora
