#pragma once
// Formula columns of views and linked-view definitions.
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
#include <vector>

#include "OB_CONSTS.h"
#include "RtlStrings.h"
#include "XmlDom.h"
#include "uDSAUtil.h"

namespace dozo {

// Where the cache index lives: the data directory's add-in folder + "DSACache.xml". Empty
// (the default) means there is none yet, and the routines behave as for a missing file.
AnsiString CacheIndexFileName();
void SetCacheIndexFileName(const AnsiString& fileName);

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
