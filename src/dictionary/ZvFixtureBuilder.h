// The fixture builder: a system folder and a company folder made from the table catalogue,
// for tests and for the first run of an installation.
//
// The system folder holds every system table of the edition, empty "LOGIN" and "SNAPSHOT"
// files, and the system file: SYCTRL's data file, whose head carries the edition's release
// code ("080H", "080Q"), as every table file of the fixture does. The company folder holds
// every company table of the edition. With Seed, each folder gets a small set of rows written
// in one transaction: the company and its user (no password), control rows, a year of
// periods, the base currency, tax codes and a few accounts.
#pragma once

#include "Types.h"

namespace ledgora {

struct TzvFixtureOptions {
  WideChar Product = u'Q';       // the edition: 'H' or 'Q'
  bool Seed = true;
  Integer DbKey = 0;             // identity of the company database, in the key signatures
  String CompanyCode = u"DEMO";
  String CompanyName = u"Demonstration Company";
  String UserCode = u"ADMIN";    // the one user, without a password
  Integer Year = 2026;           // the seeded periods: the twelve months of this year
  String CurrencyCode = u"NZD";  // the base currency
};

// Creates Folder when missing and fills it with the edition's system tables; with Seed, the
// company row names CompanyFolder. Raises when a table file exists already or cannot be
// written; the tables made before stay.
void BuildSystemFolder(const String& Folder, const String& CompanyFolder, const TzvFixtureOptions& Options);
// Creates Folder when missing and fills it with the edition's company tables (and the seed).
void BuildCompanyFolder(const String& Folder, const TzvFixtureOptions& Options);
// BuildSystemFolder in Root/"SYSTEM" and BuildCompanyFolder in Root/CompanyCode.
void BuildFixture(const String& Root, const TzvFixtureOptions& Options);

// The system file of a system folder: SYCTRL's data file.
String SystemFileName(const String& SystemFolder);
// The release code in the system file's head ("080H", "080Q"): what selects the dictionary
// of the system's edition. Only the heads are read. Raises the engine's errors when the
// folder holds no system file or the file is not a table.
AnsiString SystemRelease(const String& SystemFolder);

}  // namespace ledgora
