#include "OB_GridCondFormats.h"

#include <cstring>

#include "OB_Grid.h"
#include "RtlNumbers.h"

namespace dozo {

const char* CondFormatFlagName(int bit) {
  static const char* const kNames[8] = {"BkGroung",  "FontName",    "FontSize", "FontColor",
                                        "FontStyle", "FontEffects", "Format",   "Filter"};
  return bit >= 0 && bit < 8 ? kNames[bit] : "";
}

namespace {
TobColumnDependencyTest& DependencyTestSlot() {
  static TobColumnDependencyTest test;
  return test;
}
}  // namespace

void SetColumnDependencyTest(TobColumnDependencyTest test) { DependencyTestSlot() = std::move(test); }

bool FormulaReadsColumn(TobFunction& formula, const TobgCol& col) {
  const TobColumnDependencyTest& test = DependencyTestSlot();
  return test && test(formula, col);
}

TobgConditionFormat::TobgConditionFormat(TobCustomDBGrid* grid, const AnsiString& formatText, const TFont* font,
                                         TColor color, TobCondFormatFlags flags, TobFunctionPtr condition)
    : TobgObject(grid), Color(color), FormatText(formatText), Flags(flags), Condition(std::move(condition)) {
  if (font) Font = *font;
  Measurer = std::make_unique<TobBitmaps>(Font);
}

TobgConditionFormat::~TobgConditionFormat() = default;

bool TobgConditionFormat::IsEqual(const TobgConditionFormat& other) const {
  if (std::strcmp(ClassName(), other.ClassName()) != 0) return false;
  if (Color != other.Color || FormatText != other.FormatText || Flags != other.Flags) return false;
  if (!SameFont(Font, other.Font)) return false;
  if (!Condition || !other.Condition) return !Condition && !other.Condition;
  return Condition->IsEqual(other.Condition.get());
}

TFont& TobgConditionFormat::ApplyFont(const TFont& base, int32_t slot) {
  TFont f = base;
  if (HasFlag(cfFontName)) f.SetName(Font.Name());
  if (HasFlag(cfFontSize)) f.SetSize(Font.Size());
  if (HasFlag(cfFontColor)) f.SetColor(Font.Color());
  auto take = [&](TFontStyles bits) { f.SetStyle(static_cast<TFontStyles>((f.Style() & ~bits) | (Font.Style() & bits))); };
  if (HasFlag(cfFontStyle)) take(fsBold | fsItalic);
  if (HasFlag(cfFontEffects)) take(fsUnderline | fsStrikeOut);
  Measurer->SetFontOf(f, slot);
  return Measurer->GetFontOf(slot);
}

int32_t TobgConditionFormat::TextWidth(const WideString& text, const TFont& base, int32_t slot) {
  ApplyFont(base, slot);
  return Measurer->WideTextWidthOf(text, slot);
}

int32_t TobgConditionFormat::TextHeight(const TFont& base, int32_t slot) {
  ApplyFont(base, slot);
  return Measurer->TextHeightOf(slot);
}

bool TobgConditionFormat::DependsOn(const TobgCol& col) const {
  const TobColumnDependencyTest& test = DependencyTestSlot();
  return Condition && test && test(*Condition, col);
}

void TobgConditionFormat::SetAttached(bool value) {
  TobCustomDBGrid* g = Grid();
  if (!g || GetColumnName().empty() || !g->ConditionFormats.Contains(this)) return;
  if (value) {
    MatchedCells.Clear();
    g->RecheckConditionFormat(*this);
  }
  if (!MatchedCells.Empty()) g->ConditionFormatChanged(*this, value);
}

// ---- the list ----

TobgConditionFormat* TobConditionFormats::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError(u"List index out of bounds (" + IntToStrW(index) + u")");
  return items_[static_cast<size_t>(index)].get();
}

void TobConditionFormats::Add(std::unique_ptr<TobgConditionFormat> format) {
  if (!format) return;
  items_.push_back(std::move(format));
  items_.back()->SetAttached(true);
}

void TobConditionFormats::Delete(int32_t index) {
  TobgConditionFormat* f = GetItem(index);
  f->SetAttached(false);
  items_.erase(items_.begin() + index);
}

void TobConditionFormats::Remove(TobgConditionFormat* format) {
  for (int32_t i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].get() == format) return Delete(i);
}

void TobConditionFormats::SetItem(int32_t index, const TobgConditionFormat& format) {
  GetItem(index)->SetAttached(false);
  items_[static_cast<size_t>(index)] = format.Clone();
  items_[static_cast<size_t>(index)]->SetAttached(true);
}

void TobConditionFormats::Assign(const TobConditionFormats& source) {
  if (&source == this) return;
  Clear();
  for (const auto& f : source.items_) Add(f->Clone());
}

void TobConditionFormats::Clear() { items_.clear(); }

bool TobConditionFormats::Contains(const TobgConditionFormat* format) const {
  for (const auto& f : items_)
    if (f.get() == format) return true;
  return false;
}

}  // namespace dozo
