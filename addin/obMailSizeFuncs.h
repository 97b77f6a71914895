#pragma once
// Formula functions over mail sizes in bytes: the rounded "K"/"M" size, the same from a text,
// the size group (2 to 6) with its caption, and the constants a saved layout keeps of them.
#include <span>

#include "OB_Function.h"
#include "OB_FunctionLists.h"
#include "OB_FunctionNumeric.h"

namespace dozo {

// The caption of a size group; empty for 0, 1 and anything outside 0 to 6.
WideString MailSizeGroupCaption(int32_t group);
// The group of a size: below 25,600 bytes 2, below 102,400 3, below 1 MiB 4, up to 5 MiB - 1 5,
// else 6.
int32_t MailSizeGroupOf(int32_t bytes);

// Integer: the size rounded to whole K or M; text: its size text.
class TobSizeToMailSize : public TobFloatToInt {
  DOZO_FUNC_CLASS(TobSizeToMailSize, TobFloatToInt)
  uint8_t GetCategory() const override { return 0; }
  uint8_t GetDisplayKind() const override { return 1; }
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;

 protected:
  int32_t Convert(double value) const override;
};

// A text holding a number: integer the rounded size (0 when the text is no number); text the
// size text of that integer.
class TobStrSizeToMailSize : public TobInteger {
  DOZO_FUNC_CLASS(TobStrSizeToMailSize, TobInteger)
  uint8_t GetCategory() const override { return 0; }
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetDisplayKind() const override { return 1; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// Integer: the size group of the argument's integer value; text: the group's caption.
class TobSizeToMailGroup : public TobFloatToInt {
  DOZO_FUNC_CLASS(TobSizeToMailGroup, TobFloatToInt)
  uint8_t GetCategory() const override { return 0; }
  uint8_t GetDisplayKind() const override { return 1; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;

 protected:
  int32_t Convert(double value) const override;
};

// A stored group number shown (formula text and text) as its caption.
class TobMailSizeGroupConst : public TobIntegerConst {
  DOZO_FUNC_CLASS(TobMailSizeGroupConst, TobIntegerConst)
  uint8_t GetCategory() const override { return 0; }
  WideString GetFormulaText() const override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// A stored size shown (formula text, text and wide text) as its size text.
class TobMailSizeConst : public TobDozoConst {
  DOZO_FUNC_CLASS(TobMailSizeConst, TobDozoConst)
  uint8_t GetCategory() const override { return 0; }
  WideString GetFormulaText() const override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// Registers the five classes in this order, unlisted (after StartupFormulaFunctions). Idempotent.
void StartupMailSizeFunctions();

}  // namespace dozo
