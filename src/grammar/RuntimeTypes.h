// The grammar runtime's shared value types: the dynamic arrays its classes pass around, the
// root class of its tokens and syntax-tree nodes with the class handles through which they
// are created by name, and the bits error (the range error is the platform's ERangeError).
//
// Class handles: every class that may be created by name (tokens, node classes) carries
// LEDGORA_ANTLR_CLASS(TName) in its body. That gives it a TAntlrClass with its name and a
// generic creation that runs the default constructor and then AfterConstruction, the hook in
// which node classes do their own initialisation (the factory never calls a class-specific
// constructor). A class without the line reports its nearest ancestor's handle.
#pragma once

#include <type_traits>
#include <vector>

#include "Exception.h"
#include "Types.h"

namespace ledgora {

class Token;
class AST;
class TAntlrObject;

// A class handle: the name of a class and the way to make a default instance of it.
struct TAntlrClass {
  const char16_t* Name;                // class name as registered and shown ("TCommonAST")
  TAntlrObject* (*NewInstance)();      // nullptr for abstract classes
  AST* (*NewNode)();                   // the same for node classes, typed; nullptr for others

  // A new default instance with its post-construction hook run, owned by the caller;
  // nullptr when the class cannot be instantiated. Errors of the hook pass on.
  TAntlrObject* CreateInstance() const;
  // The same for a node class, without a run-time cast (node factories make one per node);
  // nullptr when NewNode is nullptr.
  AST* CreateNode() const;
};

using TClassHandle = const TAntlrClass*;

// Root of tokens and syntax-tree nodes: virtual destruction, the post-construction hook and
// the class handle.
class TAntlrObject {
 public:
  virtual ~TAntlrObject() = default;
  // Runs after the default constructor whenever an instance is created through its class
  // handle. Overrides call the inherited hook.
  virtual void AfterConstruction() {}
  virtual TClassHandle ClassType() const = 0;
  String ClassName() const { return String(ClassType()->Name); }
};

// Runs the post-construction hook of a new instance (nullptr passes through) and returns it;
// when the hook throws, the instance is freed and the error passes on.
template <class T>
T* AntlrConstructed(T* Object) {
  if (Object == nullptr) return nullptr;
  try {
    Object->AfterConstruction();
  } catch (...) {
    delete Object;
    throw;
  }
  return Object;
}

template <class T>
TAntlrObject* AntlrNewInstance() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
    return nullptr;
  } else {
    return new T();
  }
}

// The typed maker of a node class, or nullptr for token and abstract classes. AST may still
// be incomplete where this is named: the maker is only instantiated for classes derived from
// it, whose definition needs it complete.
template <class T>
AST* AntlrNewNode() {
  return new T();
}

template <class T>
constexpr AST* (*AntlrNodeMaker())() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T> ||
                !std::is_base_of_v<AST, T>) {
    return nullptr;
  } else {
    return &AntlrNewNode<T>;
  }
}

#define LEDGORA_ANTLR_CLASS(TName)                                                         \
 public:                                                                                   \
  static ::ledgora::TClassHandle StaticClass() {                                           \
    static const ::ledgora::TAntlrClass Handle{u"" #TName,                                 \
                                               &::ledgora::AntlrNewInstance<TName>,        \
                                               ::ledgora::AntlrNodeMaker<TName>()};        \
    return &Handle;                                                                        \
  }                                                                                        \
  ::ledgora::TClassHandle ClassType() const override { return StaticClass(); }

// Dynamic arrays of the runtime (zero-based).
using TArrayOfString = std::vector<String>;
using TArrayOfInteger = std::vector<Integer>;
using TArrayOfChar = std::vector<WideChar>;
using TArrayOfType = std::vector<TClassHandle>;
using TArrayOfAST = std::vector<AST*>;  // entries do not own their nodes

namespace grammar {

// The bits error: "Bits index out of range".
class EBitsError : public Exception {
 public:
  EBitsError();
  using Exception::Exception;
};

}  // namespace grammar

}  // namespace ledgora
