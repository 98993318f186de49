// What the dataset framework reads of the layers above it, as narrow interfaces and hooks.
// The higher layer installs an implementation at start (the data dictionary, the table
// datasets, the enumeration cache, the company settings); nil means plain behaviour.
// Installation happens before requests run; the pointers are read afterwards.
#pragma once

#include <atomic>
#include <functional>

#include "Types.h"

namespace ledgora {

class TDataSet;
struct TnFieldClassInfo;

// The data dictionary's field types the string fields check.
enum TzvFieldTypeCode : Integer { zvStringType = 0, zvUStringType = 16 };

// The data dictionary's domain definitions.
class IDomainDictionary {
 public:
  virtual ~IDomainDictionary() = default;
  // Position of the domain (case-insensitive), -1 when absent.
  virtual Integer IndexOf(StringView Name) const = 0;
  virtual Integer FieldType(Integer Index) const = 0;   // the engine field-type code
  virtual Integer Size(Integer Index) const = 0;
  virtual Integer DisplayWidth(Integer Index) const = 0;  // own width, else size
};

// A table dataset's view of its file's field definitions.
class ITableFieldSource {
 public:
  virtual ~ITableFieldSource() = default;
  // The size of the table file's field of that name; -1 when there is none.
  virtual Integer RawFieldSize(StringView FieldName) = 0;
};

// The enumeration cache.
class IEnumCache {
 public:
  virtual ~IEnumCache() = default;
  virtual bool EnumTypeExists(StringView EnumType) = 0;
  virtual Integer EnumDisplayWidth(StringView EnumType) = 0;
};

struct TDatasetServices {
  IDomainDictionary* DomainDictionary = nullptr;  // nil: no dictionary loaded
  IEnumCache* EnumCache = nullptr;
  // The class of enumeration fields, registered by the domain-field unit.
  const TnFieldClassInfo* EnumFieldClass = nullptr;
  // Company settings: whether a domain has a valid-characters setting, and its characters.
  std::function<bool(StringView Domain)> DomainHasValidCharsHook;
  std::function<String(StringView Domain)> DomainValidCharsHook;
};

// The installed services (start-up fills them; tests set and reset them).
TDatasetServices& DatasetServices();

}  // namespace ledgora
