#pragma once
// The cache of generated data files, formula columns of views and linked-view definitions.
//
// The formula columns of a plain view live in the cache index "DSACache.xml" under the view's
// DSCache entry (FORMULAS/Formula elements); those of a linked view in its definition XML,
// beside the two joined views, their key fields and their chosen columns. Layout files carry
// their column list (COLUMNS/COLUMN) and formula columns (V3-OPTIONS/FORMULAS/Formula).
//
// Booleans are written "-1"/"0" and read by the text-to-Boolean rule (any non-zero number or
// "True" is true). Names and formula texts of the cache routines compare upper-cased.
//
// While the connection-failed flag is set (DSAConnectionFailed), the routines over the cache
// index or a definition text do nothing (False, empty lists, nothing written), except that
// GetCachedFormulas reads as usual, SaveCachedFormulas saves the file unchanged and
// UpdateLinkedViewTypes returns the text unchanged. The layout routines and
// BuildLinkedViewXML do not look at the flag.
//
// Failures of the checks, readers and linked-view routines are shown as "#35: " + message
// (error box) and give False / what was read so far; UpdateCachedFormulas lets them through.
#include <functional>
#include <vector>

#include "OB_CONSTS.h"
#include "RtlClasses.h"
#include "RtlDateTime.h"
#include "RtlStrings.h"
#include "XmlDom.h"
#include "uDSAUtil.h"

namespace dozo {

// The add-in's folder in the client's data directory.
constexpr const char* kCacheFolder = "DSRudovidid4";

// Where the cache index lives: the path set with SetCacheIndexFileName, else (once gCCC() is a
// TCoreNotesConsts) the data directory + "DSRudovidid4/DSACache.xml". Empty while neither is
// known, and the routines behave as for a missing file.
AnsiString CacheIndexFileName();
void SetCacheIndexFileName(const AnsiString& fileName);

// ---- the data-file cache -------------------------------------------------------------------
// Generated data files are kept as attachments of "$DSMailData" documents in the cache database
// (GetCacheDatabase); the index records per server, database and view which document holds the
// file (NotesID), the copy's name (CachedDozo) and when it was cached (CachedAt, local time
// "dd-mm-YYYY HH.nn.ss"). Entries match upper-cased; for the lookups an entry with an empty
// Server stands for every server. Restored files live in the private temp folder and are listed
// for deletion when the add-in goes away (CacheTempFiles).

// Records or refreshes the view's entry (an empty NoteID or file name keeps the old value).
// False on any failure; a corrupt index is left as it is.
bool WriteCacheEntry(const WideString& server, const WideString& database, const WideString& view,
                     const AnsiString& noteId, const AnsiString& cachedFile);
// Stores a generated file in the cache database and records it. False when the copy, the
// update of the cache document or the index entry failed. The cache database's open error
// raises.
bool SaveCachedDozo(const AnsiString& sourceFile, const WideString& server, const WideString& database,
                    TDateTime cacheTime, const WideString& view);
// Restores the view's cached file into the private temp folder (a report package comes back as
// its data file and layout file). True when dataFile names an existing file. Failures give the
// error box "#22: " and False.
bool GetTheCachedDozoDetails(const WideString& server, const WideString& database, const WideString& view,
                             AnsiString& layoutFile, TDateTime& cacheTime, AnsiString& dataFile);
// The NotesID of the last matching entry; False when none matched. A corrupt index raises.
bool GetOldCachedDozoDocumentFromNotes(const WideString& server, const WideString& database, const WideString& view,
                                       AnsiString& noteId);
// CachedAt of the view's entry, or with wholeView false of its CachedNoteIds/View named subset.
void GetTheCacheTimeForCurrentView(const WideString& server, const WideString& database, const WideString& view,
                                   bool wholeView, AnsiString& cacheTime, const WideString& subset);
// Parses "dd-mm-YYYY HH.nn.ss"; an invalid date or time raises EConvertError.
TDateTime CacheTimeFromText(const AnsiString& text);
// "" for a blank text or one with two blanks in a row; otherwise every character but blanks,
// "-", "_", ASCII letters and digits becomes "_".
AnsiString SafeFileName(const AnsiString& text);
// Unpacks a report package into new files of the private temp folder (entry base names only;
// "" in the list for an entry that could not be written). Always True.
bool UnpackReportPackage(const AnsiString& packageFile, TStrings& files);
// The first file with that extension (ignoring case), or "".
AnsiString FindFileByExt(const TStrings& files, const AnsiString& extension);

// The pass phrase of encrypted report packages. A setting; the default is the rule packages of
// other installations are written with (the user's client name, Base64, lower case). Never logged.
AnsiString ReportPackagePassPhrase();
void SetReportPackagePassPhraseRule(std::function<AnsiString()> rule);  // nullptr: the default

// Files the cache made in the temp folder, deleted by DeleteCacheTempFiles.
std::vector<AnsiString> CacheTempFiles();
void AddCacheTempFile(const AnsiString& file);
void DeleteCacheTempFiles();

// ---- formula columns in the cache index ----------------------------------------------------

// Every formula with a non-empty name of every matching entry, in file order, with Server,
// Database and View set to the arguments.
void GetCachedFormulas(const WideString& server, const WideString& database, const WideString& view,
                       TobColumnInfoList& list);
// The first formula with that name (ignoring case) of each FORMULAS element of each matching
// entry (Name, Formula, Checked, DataType set). True when one was found.
bool GetCachedFormula(const WideString& server, const WideString& database, const WideString& view,
                      TobColumnInfoList& list, const WideString& name);
bool CachedFormulaNameExists(const WideString& server, const WideString& database, const WideString& view,
                             const WideString& name);
// A formula with that text exists, not counting formulas named like editedName (when given).
bool CachedFormulaExists(const WideString& server, const WideString& database, const WideString& view,
                         const WideString& formulaText, const WideString& editedName);
void AddCachedFormula(const WideString& server, const WideString& database, const WideString& view,
                      const WideString& formulaText, const WideString& name);
void SetCachedFormulaText(const WideString& server, const WideString& database, const WideString& view,
                          const WideString& formulaText, const WideString& name);
void DeleteCachedFormula(const WideString& server, const WideString& database, const WideString& view,
                         const WideString& formulaText, const WideString& name);
// Type changes when there are any, else the column settings.
void UpdateCachedFormulas(const WideString& server, const WideString& database, const WideString& view,
                          const TobColumnInfoList& columns, const TobTypeChangesInfo& typeChanges);
// Replaces every formula of the first matching entry by the columns.
void SaveCachedFormulas(const WideString& server, const WideString& database, const WideString& view,
                        const TobColumnInfoList& columns);

// ---- layouts -------------------------------------------------------------------------------

// Both read the given element, or (a whole layout file, whose main grid the frame writes under
// "TABLE") its first "TABLE" child when the element itself lacks the section.
void GetLayoutFileColumns(const AnsiString& layoutFile, std::vector<WideString>& names, TobColumnInfoList& columns);
void GetLayoutFormulas(TXmlNode layout, TobColumnInfoList& list);
void WriteLayoutFormulas(TXmlNode layout, const TobColumnInfoList& formulas);

// ---- linked-view definitions -----------------------------------------------------------------

void BuildLinkedViewXML(const WideString& name, const TobViewInfo& baseInfo, const TobViewInfo& linkInfo,
                        WideString& text, const TobColumnInfoList& linkFormulas, const TobColumnInfoList& baseFormulas,
                        const TobColumnInfoList& linkColumns, const TobColumnInfoList& baseColumns);
bool ParseLinkedViewXML(const WideString& name, const WideString& text, TobColumnInfoList& linkFormulas,
                        TobColumnInfoList& baseFormulas, TobColumnInfoList& linkColumns, TobColumnInfoList& baseColumns,
                        TobViewInfo& linkInfo, TobViewInfo& baseInfo);
void GetLinkedViewBaseInfos(const WideString& text, TobViewInfos& infos);
// The base infos of every definition text, in order (the definitions of the stored linked-view
// records).
void GetAllLinkInfos(const std::vector<WideString>& definitions, TobViewInfos& infos);
// side "Base" gives the base side of each LinkInfo, anything else the link side.
void GetLinkedViewLinkInfos(const WideString& name, TobViewInfos& infos, const WideString& text,
                            const WideString& side);
void GetLinkedViewFormulas(const WideString& name, TobColumnInfoList& list, const WideString& text,
                           const WideString& side);
bool LinkedViewFormulaExists(const WideString& name, const WideString& text, const WideString& formulaText,
                             const WideString& side, const WideString& editedName);
bool LinkedViewFormulaNameExists(const WideString& name, const WideString& text, const WideString& side,
                                 const WideString& formulaName);
void UpdateLinkedViewTypes(const WideString& name, WideString& outText, const WideString& text,
                           const TobTypeChangesInfo& changes);

}  // namespace dozo
