#include "TokenBuffer.h"

namespace ledgora {

TokenQueue::TokenQueue(Integer minSize) {
  if (minSize < 0) {
    init(16);
    return;
  }
  if (minSize >= (1 << 30)) {
    init(1 << 30);
    return;
  }
  Integer Size = 2;
  while (Size < minSize) Size *= 2;
  init(Size);
}

void TokenQueue::init(Integer capacity) {
  buffer.clear();
  buffer.resize(static_cast<size_t>(capacity));
  sizeLessOne = capacity - 1;
  offset = 0;
  nbrEntries = 0;
}

void TokenQueue::expand() {
  std::vector<std::unique_ptr<Token>> NewBuffer(buffer.size() * 2);
  for (Integer i = 0; i < nbrEntries; ++i) {
    NewBuffer[static_cast<size_t>(i)] = std::move(buffer[static_cast<size_t>((offset + i) & sizeLessOne)]);
  }
  buffer = std::move(NewBuffer);
  sizeLessOne = static_cast<Integer>(buffer.size()) - 1;
  offset = 0;
}

void TokenQueue::append(std::unique_ptr<Token> tok) {
  if (nbrEntries == static_cast<Integer>(buffer.size())) expand();
  buffer[static_cast<size_t>((offset + nbrEntries) & sizeLessOne)] = std::move(tok);
  ++nbrEntries;
}

void TokenQueue::removeFirst() {
  buffer[static_cast<size_t>(offset)].reset();
  offset = (offset + 1) & sizeLessOne;
  --nbrEntries;
}

void TokenQueue::reset() {
  for (Integer i = 0; i < nbrEntries; ++i) buffer[static_cast<size_t>((offset + i) & sizeLessOne)].reset();
  offset = 0;
  nbrEntries = 0;
}

TokenBuffer::TokenBuffer(std::shared_ptr<TokenStream> aInput)
    : input(std::move(aInput)), queue(std::make_unique<TokenQueue>(1)) {}

// The queue (and its tokens) goes before the reference to the stream is released.
TokenBuffer::~TokenBuffer() { queue.reset(); }

void TokenBuffer::syncConsume() {
  while (numToConsume > 0) {
    if (nMarkers > 0) {
      ++markerOffset;
    } else {
      queue->removeFirst();
      ++dropped;
    }
    --numToConsume;
  }
}

void TokenBuffer::fill(Integer amount) {
  syncConsume();
  while (queue->nbrEntries < amount + markerOffset) queue->append(input->nextToken());
}

Token* TokenBuffer::LTFill(Integer i) {
  fill(i);
  return queue->elementAt(markerOffset + i - 1);
}

Integer TokenBuffer::mark() {
  syncConsume();
  ++nMarkers;
  return markerOffset;
}

void TokenBuffer::rewind(Integer aMark) {
  syncConsume();
  markerOffset = aMark;
  --nMarkers;
}

void TokenBuffer::reset() {
  nMarkers = 0;
  markerOffset = 0;
  numToConsume = 0;
  dropped = 0;
  queue->reset();
}

void TParserSharedInputState::reset() {
  guessing = 0;
  filename.clear();
  if (input != nullptr) input->reset();
}

}  // namespace ledgora
