#include "Dozo_Utils.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>

#include "OB_Util.h"
#include "RtlStrUtils.h"
#include "RtlServices.h"
#include "SRF_Reader.h"
#include "SRF_Types.h"
#include "SRF_Writer.h"

namespace dozo {

// ---- index trees ----------------------------------------------------------------------------

void TNodeOfRecNumbers::FreeData() {
  RecNumbers.Clear();
  TDozoNode::FreeData();
}

TTreeOfRecNumbers::TTreeOfRecNumbers(uint8_t valueType) : TDozoTree(valueType) {
  SetNodeClass(NodeClassOf<TNodeOfRecNumbers>());
  SetCopyHandler(&CopyNodeData);
}

std::unique_ptr<TAVLTree> TTreeOfRecNumbers::CreateNew() const {
  return std::make_unique<TTreeOfRecNumbers>(ValueType());
}

void TTreeOfRecNumbers::CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TDozoTree::CopyNodeData(tree, source, destination);
  const auto& s = static_cast<const TNodeOfRecNumbers&>(source);
  auto& d = static_cast<TNodeOfRecNumbers&>(destination);
  d.RecNumbers.Clear();
  s.RecNumbers.CopyTo(d.RecNumbers);
  d.Counter = s.Counter;
}

void TTreeOfRecNumbers::GetRecNumbers(TNodeOfRecNumbers& node, TRecNumbers& numbers) {
  numbers.resize(static_cast<size_t>(node.RecNumbers.Count()));
  node.Counter = 0;
  std::pair<TNodeOfRecNumbers*, TRecNumbers*> target{&node, &numbers};
  node.RecNumbers.ForEachProc(
      [](TAVLNode* n, void* data) {
        auto& self = *static_cast<std::pair<TNodeOfRecNumbers*, TRecNumbers*>*>(data);
        (*self.second)[static_cast<size_t>(self.first->Counter++)] = static_cast<TIntNode*>(n)->Key;
      },
      obsoAscending, &target);
}

void TNodeWithSubTree::FreeData() {
  SubTree.reset();
  TDozoNode::FreeData();
}

TTreeOfTrees::TTreeOfTrees(uint8_t valueType) : TDozoTree(valueType) {
  SetNodeClass(NodeClassOf<TNodeWithSubTree>());
  SetCopyHandler(&CopyNodeData);
}

std::unique_ptr<TAVLTree> TTreeOfTrees::CreateNew() const { return std::make_unique<TTreeOfTrees>(ValueType()); }

void TTreeOfTrees::CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TDozoTree::CopyNodeData(tree, source, destination);
  const auto& s = static_cast<const TNodeWithSubTree&>(source);
  auto& d = static_cast<TNodeWithSubTree&>(destination);
  d.SubTree.reset();
  if (s.SubTree) {
    std::unique_ptr<TAVLTree> copy = s.SubTree->Clone();
    d.SubTree.reset(static_cast<TDozoTree*>(copy.release()));
  }
}

// ---- key conversion -------------------------------------------------------------------------

namespace {

bool IsNumberType(uint8_t t) { return t == dzInteger || t == dzInt64 || t == dzFloat || t == dzCurrency; }
bool IsDateType(uint8_t t) { return t == dzDate || t == dzTime || t == dzDateTime; }
bool IsTextType(uint8_t t) { return t == dzString || t == dzWideString; }
bool HasTextForm(uint8_t t) { return IsNumberType(t) || IsDateType(t) || IsTextType(t) || t == dzBoolean; }

double NumberOf(const TDozoVariant& v) {
  switch (v.DataType & DozoTypeMask) {
    case dzInteger: return v.AsInteger();
    case dzInt64: return static_cast<double>(v.AsInt64());
    case dzCurrency: return v.AsCurrency();
    default: return v.AsDouble();
  }
}

// A number into a number type; false when the type has no equal value.
bool NumberInto(const TDozoVariant& v, uint8_t target, TDozoVariant& out) {
  const uint8_t source = v.DataType & DozoTypeMask;
  if (target == dzInt64 && (source == dzInteger || source == dzInt64)) {
    out.SetAsInt64(source == dzInteger ? v.AsInteger() : v.AsInt64());
    return true;
  }
  if (target == dzInteger && source == dzInt64) {
    const int64_t x = v.AsInt64();
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) return false;
    out.SetAsInteger(static_cast<int32_t>(x));
    return true;
  }
  const double d = NumberOf(v);
  switch (target) {
    case dzInteger:
      if (!std::isfinite(d) || d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0) return false;
      out.SetAsInteger(static_cast<int32_t>(d));
      return true;
    case dzInt64:
      if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
      out.SetAsInt64(static_cast<int64_t>(d));
      return true;
    case dzCurrency:
      out.SetCurrencyCode(source == dzCurrency ? std::string_view(reinterpret_cast<const char*>(v.Value), 4)
                                               : std::string_view());
      out.SetAsCurrency(d);
      return true;
    default:
      out.SetAsDouble(d);
      return true;
  }
}

}  // namespace

bool JoinKeyConvertible(uint8_t baseType, uint8_t linkType) {
  baseType &= DozoTypeMask;
  linkType &= DozoTypeMask;
  if (baseType == linkType) return IsValidDozoType(baseType);
  if (IsNumberType(baseType) && IsNumberType(linkType)) return true;
  if (IsDateType(baseType) && IsDateType(linkType)) return true;
  if (IsTextType(baseType) && HasTextForm(linkType)) return true;
  if (IsTextType(linkType) && HasTextForm(baseType)) return true;
  return false;
}

bool ConvertJoinKey(const TDozoVariant& value, uint8_t linkType, TDozoVariant& out) {
  linkType &= DozoTypeMask;
  const uint8_t source = value.DataType & DozoTypeMask;
  if (value.IsNull || source == linkType) {
    out = value;
    out.DataType = linkType;
    return true;
  }
  out = TDozoVariant();
  out.IsNull = false;
  out.DataType = linkType;
  if (IsNumberType(source) && IsNumberType(linkType)) return NumberInto(value, linkType, out);
  if (IsDateType(source) && IsDateType(linkType)) {
    out.SetAsDateTime(value.AsDateTime());
    return true;
  }
  if (linkType == dzString) {
    out.AsString = source == dzWideString ? WideToAnsi(value.AsWideString) : DozoVariantToStr(value, ",");
    return true;
  }
  if (linkType == dzWideString) {
    out.AsWideString = source == dzString ? AnsiToWide(value.AsString) : DozoVariantToWideStr(value, u",");
    return true;
  }
  if (IsTextType(source) && HasTextForm(linkType)) {
    const AnsiString text = source == dzString ? value.AsString : WideToAnsi(value.AsWideString);
    try {
      StrToDozoVariant(std::string_view(Trim(text)), linkType, out);
    } catch (const std::exception&) {
      return false;  // a text that is no value of the key's type matches nothing
    }
    return !out.IsNull;
  }
  return false;
}

// ---- index ----------------------------------------------------------------------------------

std::unique_ptr<TDozoTree> BuildJoinIndex(TDozoReader& link, const std::vector<int32_t>& keyFields) {
  const size_t n = keyFields.size();
  if (n == 0) throw EDozoJoinError("A join needs at least one key field");
  auto typeOf = [&](size_t k) { return link.GetDozoType(keyFields[k]); };
  auto makeLevel = [&](size_t k) -> std::unique_ptr<TDozoTree> {
    if (k + 1 == n) return std::make_unique<TTreeOfRecNumbers>(typeOf(k));
    return std::make_unique<TTreeOfTrees>(typeOf(k));
  };
  std::unique_ptr<TDozoTree> root = makeLevel(0);
  const int32_t rows = link.GetRecordCount();
  for (int32_t r = 0; r < rows; ++r) {
    TDozoTree* tree = root.get();
    for (size_t k = 0; k < n; ++k) {
      const TDozoVariant value = link.GetValue(r, keyFields[k], WholeValuePosition);
      if (k + 1 == n) {
        static_cast<TTreeOfRecNumbers*>(tree)->Add(value)->RecNumbers.Add(r);
      } else {
        TNodeWithSubTree* node = static_cast<TTreeOfTrees*>(tree)->Add(value);
        if (!node->SubTree) node->SubTree = makeLevel(k + 1);
        tree = node->SubTree.get();
      }
    }
  }
  return root;
}

bool FindJoinRows(const TDozoTree& index, const std::vector<TDozoVariant>& values, TRecNumbers& rows) {
  rows.clear();
  const TDozoTree* tree = &index;
  for (size_t k = 0; k < values.size(); ++k) {
    if (!tree) return false;
    if (k + 1 == values.size()) {
      TNodeOfRecNumbers* node = static_cast<const TTreeOfRecNumbers*>(tree)->Find(values[k]);
      if (!node) return false;
      TTreeOfRecNumbers::GetRecNumbers(*node, rows);
      return true;
    }
    TNodeWithSubTree* node = static_cast<const TTreeOfTrees*>(tree)->Find(values[k]);
    if (!node) return false;
    tree = node->SubTree.get();
  }
  return false;
}

// ---- the join -------------------------------------------------------------------------------

namespace {

void Report(const TJoinProgress& progress, const AnsiString& message) {
  if (!progress) return;
  bool cancel = false;
  progress(message + "0" + "/" + "0" + "   " + "0" + "% complete", 0, cancel);
}

int32_t FindFieldExact(TDozoReader& reader, const AnsiString& name) {
  TDozoFieldDefList& defs = reader.FieldDefs();
  for (int32_t i = 0; i < defs.Count(); ++i)
    if (defs[i]->Name == name) return i;
  return -1;
}

void KeyMissingBox(const AnsiString& what, const AnsiString& key, const AnsiString& file) {
  Dialogs().MessageBox(AnsiToWide("Could not find joining " + what + " key \"" + key + "\"  on " + file),
                       u"Information", mb::OK);
}

TWriterDozoFieldDef* AddLike(TDozoWriter& writer, const TDozoFieldDef& source, const AnsiString& name) {
  TWriterDozoFieldDef* d =
      source.Calculated() ? writer.AddFieldDef(name, source.FormulaText) : writer.AddFieldDef(name, source.DataType);
  d->DisplayName = source.DisplayName;
  d->ColumnFlag2 = source.ColumnFlag2;
  d->MvSeparator = source.MvSeparator;
  return d;
}

AnsiString HexLocale(uint32_t id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", id);
  return buf;
}

void RemoveQuietly(const WideString& file) {
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(WideToUtf8(file)), ec);
}

}  // namespace

bool JoinDozoFiles(const AnsiString& baseFile, const AnsiString& linkFile, const std::vector<AnsiString>& baseKeys,
                   AnsiString& resultFile, const TJoinProgress& progress, const AnsiString& linkPrefix,
                   const std::vector<AnsiString>& linkKeys) {
  resultFile = baseFile;
  Report(progress, "Starting merge");
  // Checked before anything is opened: a key of one list without a partner in the other would
  // pair the wrong fields or read past the shorter list.
  if (baseKeys.size() != linkKeys.size())
    throw EDozoJoinError("Cannot join \"" + baseFile + "\" to \"" + linkFile + "\": " +
                         std::to_string(baseKeys.size()) + " base key(s) but " + std::to_string(linkKeys.size()) +
                         " link key(s)");
  if (baseKeys.empty())
    throw EDozoJoinError("Cannot join \"" + baseFile + "\" to \"" + linkFile + "\": no key fields given");

  std::unique_ptr<TDozoReader> base = TDozoReader::CreateFromFile(Utf8ToWide(baseFile));
  std::unique_ptr<TDozoReader> link = TDozoReader::CreateFromFile(Utf8ToWide(linkFile));

  const size_t n = baseKeys.size();
  std::vector<int32_t> baseKeyFields(n), linkKeyFields(n);
  for (size_t k = 0; k < n; ++k) {
    baseKeyFields[k] = FindFieldExact(*base, baseKeys[k]);
    if (baseKeyFields[k] < 0) {
      KeyMissingBox("base", baseKeys[k], baseFile);
      return false;
    }
    linkKeyFields[k] = FindFieldExact(*link, linkKeys[k]);
    if (linkKeyFields[k] < 0) {
      KeyMissingBox("link", linkKeys[k], linkFile);
      return false;
    }
  }
  std::vector<uint8_t> linkTypes(n);
  std::vector<bool> sameType(n);
  for (size_t k = 0; k < n; ++k) {
    const uint8_t bt = base->GetDozoType(baseKeyFields[k]);
    linkTypes[k] = link->GetDozoType(linkKeyFields[k]);
    sameType[k] = (bt & DozoTypeMask) == (linkTypes[k] & DozoTypeMask);
    if (!JoinKeyConvertible(bt, linkTypes[k]))
      throw EDozoJoinError("Cannot join on base key \"" + baseKeys[k] + "\" of type " + std::to_string(bt) +
                           " and link key \"" + linkKeys[k] + "\" of type " + std::to_string(linkTypes[k]) +
                           ": the values cannot be compared");
  }

  std::unique_ptr<TDozoTree> index = BuildJoinIndex(*link, linkKeyFields);

  const WideString target = GetTempFileNameWithExt(u".dozo");
  bool done = false;
  try {
    {
      std::unique_ptr<TDozoWriter> writer = TDozoWriter::CreateFile(target, base->Encoding());
      TDozoFieldDefList& baseDefs = base->FieldDefs();
      TDozoFieldDefList& linkDefs = link->FieldDefs();
      std::vector<bool> isBaseKey(static_cast<size_t>(baseDefs.Count()), false);
      std::vector<bool> isLinkKey(static_cast<size_t>(linkDefs.Count()), false);
      for (size_t k = 0; k < n; ++k) {
        isBaseKey[static_cast<size_t>(baseKeyFields[k])] = true;
        isLinkKey[static_cast<size_t>(linkKeyFields[k])] = true;
      }
      std::vector<int32_t> baseStored, linkStored;
      for (int32_t i = 0; i < baseDefs.Count(); ++i) {
        const TDozoFieldDef& s = *baseDefs[i];
        AddLike(*writer, s, s.Name)->LinkedViewColumn = isBaseKey[static_cast<size_t>(i)];
        if (!s.Calculated()) baseStored.push_back(i);
      }
      for (int32_t i = 0; i < linkDefs.Count(); ++i) {
        if (isLinkKey[static_cast<size_t>(i)]) continue;
        const TDozoFieldDef& s = *linkDefs[i];
        // The numbered name is checked, and so is the prefixed one: link fields Total and Total1
        // beside a base Total would otherwise both end as Link_Total1.
        AnsiString name;
        for (int32_t suffix = 0;; ++suffix) {
          const AnsiString candidate = suffix == 0 ? s.Name : s.Name + std::to_string(suffix);
          if (writer->IndexOfField(candidate) >= 0) continue;
          if (writer->IndexOfField(linkPrefix + candidate) >= 0) continue;
          name = linkPrefix + candidate;
          break;
        }
        AddLike(*writer, s, name);
        if (!s.Calculated()) linkStored.push_back(i);
      }
      writer->WriteHeader();
      TobFileInfo info = base->FileInfo();
      info.Creator = base->FileInfo().Creator + u" joined to " + link->FileInfo().Creator;
      writer->SetFileInfo(info);
      writer->SetLocale(HexLocale(base->FileInfo().LocaleId));

      std::vector<TDozoVariant> keys(n);
      TRecNumbers linkRows;
      const int32_t baseRows = base->GetRecordCount();
      for (int32_t r = 0; r < baseRows; ++r) {
        bool comparable = true;
        for (size_t k = 0; k < n && comparable; ++k) {
          TDozoVariant v = base->GetValue(r, baseKeyFields[k], WholeValuePosition);
          if (sameType[k]) keys[k] = std::move(v);
          else comparable = ConvertJoinKey(v, linkTypes[k], keys[k]);
        }
        if (!comparable || !FindJoinRows(*index, keys, linkRows)) continue;
        for (int32_t l : linkRows) {
          for (int32_t f : baseStored) writer->CopyValue(*base, r, f);
          for (int32_t f : linkStored) writer->CopyValue(*link, l, f);
          writer->PostRecord();
        }
      }
      writer->Close();
    }
    done = true;
  } catch (...) {
    // The writer assembled whatever it had when it went away; that partial file is no result.
    RemoveQuietly(target);
    throw;
  }
  index.reset();
  base.reset();
  link.reset();
  resultFile = WideToUtf8(target);
  if (done) RemoveQuietly(Utf8ToWide(baseFile));
  Report(progress, "Merging over");
  return true;
}

}  // namespace dozo
