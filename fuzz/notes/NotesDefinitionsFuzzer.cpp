// Arbitrary bytes as a linked-view definition (through every definition routine) or, when the
// first byte is odd, as the cache index and as a layout file (through the formula routines that
// read, check, change and save them, and the data-file cache's lookups and entry writer). Nothing may crash or leak; bad input is reported through
// the (headless) message boxes or raised as our exceptions.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "RtlExceptions.h"
#include "uDSACacheDozo.h"

using namespace dozo;

namespace {

std::string ScratchFile(const char* name) {
  return "/tmp/dozo-fuzz-notes-" + std::to_string(::getpid()) + "-" + name;
}

void Definitions(const WideString& text) {
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li, bi;
  (void)ParseLinkedViewXML(u"Orders by customer", text, lf, bf, lc, bc, li, bi);
  TobViewInfos infos;
  GetAllLinkInfos({text, text}, infos);
  GetLinkedViewLinkInfos(u"Orders by customer", infos, text, u"Base");
  GetLinkedViewLinkInfos(u"Orders by customer", infos, text, u"Link");
  GetLinkedViewFormulas(u"Orders by customer", lf, text, u"Link");
  (void)LinkedViewFormulaExists(u"Orders by customer", text, u"Amount - Tax", u"Base", u"Net");
  (void)LinkedViewFormulaNameExists(u"Orders by customer", text, u"Link", u"Label");
  WideString out;
  UpdateLinkedViewTypes(u"Orders by customer", out, text, {{"Link_Amount", 2}, {"Net", 6}});
  // What was read builds again.
  BuildLinkedViewXML(u"Orders by customer", bi, li, out, lf, bf, lc, bc);
}

void CacheIndex(const std::string& bytes) {
  const std::string index = ScratchFile("DSACache.xml");
  {
    std::ofstream f(index, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  SetCacheIndexFileName(index);
  const WideString s = u"Srv1/Org", d = u"sales.nsf", v = u"By Date";
  TobColumnInfoList list;
  GetCachedFormulas(s, d, v, list);
  (void)GetCachedFormula(s, d, v, list, u"Total");
  (void)CachedFormulaNameExists(s, d, v, u"Total");
  (void)CachedFormulaExists(s, d, v, u"Price * Qty", u"Margin");
  AddCachedFormula(s, d, v, u"A - B", u"Net");
  SetCachedFormulaText(s, d, v, u"Z", u"Shared");
  DeleteCachedFormula(s, d, v, u"Z", u"Shared");
  try {
    UpdateCachedFormulas(s, d, v, list, {{"Total", 6}});
  } catch (const Exception&) {
    // raised by design for a malformed file
  }
  SaveCachedFormulas(s, d, v, list);
  std::vector<WideString> names;
  GetLayoutFileColumns(index, names, list);
  // The data-file cache's readers (no cache database is reachable here: a restore that needs it
  // ends in the "#22: " box).
  AnsiString text;
  GetTheCacheTimeForCurrentView(s, d, v, false, text, u"North");
  try {
    (void)CacheTimeFromText(text);
  } catch (const Exception&) {
  }
  (void)SafeFileName(text);
  AnsiString layout, data;
  TDateTime when = 0;
  (void)GetTheCachedDozoDetails(s, d, v, layout, when, data);
  try {
    AnsiString id;
    (void)GetOldCachedDozoDocumentFromNotes(s, d, v, id);
  } catch (const Exception&) {
    // a malformed index raises here by design
  }
  (void)WriteCacheEntry(s, d, v, "0000ABCD", "/tmp/none.dozo");
  ::unlink(index.c_str());
  SetCacheIndexFileName("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) CacheIndex(bytes);
  else Definitions(Utf8ToWide(bytes));
  return 0;
}
