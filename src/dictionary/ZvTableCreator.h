// The creating half of the table builder: writes an empty table's data file and index file
// from field and index definitions, in the stored format of the data level asked for.
//
// Files are created new (an existing file is never overwritten) and written completely
// before they are closed; a failure part way removes what was written and raises.
//
// A table is restructured by copy (RestructureTable, in ZvTableCreator_Copy.cpp): the new
// files are written beside the old ones, the records copied, and the old files replaced only
// once the copy is whole.
#pragma once

#include "Types.h"

namespace ledgora {

class TzvFieldSchemaDefs;
class TzvIndexSchemaDefs;
struct TzvCatalogueTable;

// The data extension of the tables the catalogue describes; their index files take ".IDX".
inline constexpr const char16_t* kzvCatalogueDataExt = u".DAT";

struct TzvCreateOptions {
  Integer DataLevel = 13;      // 7 to 13
  AnsiString Version;          // release code written in the head; empty: the newest code of DataLevel
  Integer SchemaVersion = 0;   // 0: the usual schema version of the level (from level 8 up)
  Byte AESKeyNo = 0;           // from level 11 up: which AES key enciphers the table
  Byte Generation = 0;
  Integer DbKey = 0;           // identity of the company database, in the key signature
  String KeyExt = u".IDX";     // index extension for data files whose extension is not ".?DB"
};

// The release code the creator writes for a data level (9 to 13), "" below 9.
AnsiString ReleaseCodeOfDataLevel(Integer DataLevel);
// The schema version the creator writes for a data level (0 at level 7).
Integer SchemaVersionOfDataLevel(Integer DataLevel);

// Creates DataFileName and, when there are indexes, its index file. Ctrls are the control
// fields of a level 7 table (nil or empty otherwise). Raises when a file exists already, when
// the definitions cannot be stored at that level, or when writing fails.
void CreateTableFiles(const String& DataFileName, const TzvFieldSchemaDefs& Fields,
                      const TzvIndexSchemaDefs& Indexes, const TzvCreateOptions& Options,
                      const TzvFieldSchemaDefs* Ctrls = nullptr);

// The release code of an edition's table files ("080H", "080Q").
AnsiString ReleaseOfEdition(WideChar Product);

// The data file of catalogue table TableName in Folder.
String CatalogueFileName(const String& Folder, const String& TableName);

// Creates DataFileName (and its index file) empty from catalogue entry Table for Product's
// edition. Options.Version defaults to the edition's release code. Raises as CreateTableFiles,
// and when the table is not part of the edition.
void CreateTableFromEntry(const String& DataFileName, const TzvCatalogueTable& Table, WideChar Product,
                          TzvCreateOptions Options = {});
// CreateTableFromEntry on the table's file in Folder; returns the data file's name.
String CreateCatalogueTable(const String& Folder, const TzvCatalogueTable& Table, WideChar Product,
                            const TzvCreateOptions& Options = {});

// Rebuilds the table of DataFileName with the definitions Fields and Indexes, keeping its
// records: each stored field of the new layout takes the value of the old field of the same
// name (converted when the type or size differs; a new field takes its default), the
// auto-increment counter is kept, and every index is built again. The table must not be open
// elsewhere (it is opened exclusively). The new files are written and made durable in a work
// folder beside the old ones and replace them only once whole; any failure before that leaves
// the old table as it was and removes the work folder. Options.Version, DbKey and AESKeyNo
// default to the old file's. A unique index that the records break fails the restructure.
void RestructureTable(const String& DataFileName, const TzvFieldSchemaDefs& Fields,
                      const TzvIndexSchemaDefs& Indexes, TzvCreateOptions Options = {});

// The check word of a table's base name as the key signature stores it: the upper-cased
// file name without folder and extension (the extension stays when it is ".LDB").
Word TableNameCrc(const String& DataFileName);

}  // namespace ledgora
