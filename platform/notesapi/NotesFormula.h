#pragma once
// The stand-in's formula language: parsed once, evaluated in C++ over a note's items.
//
// Statements are separated by ";" (inside a function's parentheses ";" separates arguments).
// A statement is "SELECT expr", "name := expr" (a temporary variable) or an expression. Values
// are lists of one kind (text, number or time); operators work pairwise, the shorter list
// repeating its last entry. Precedence, highest first: list ":", unary "-" "+", "*" "/",
// "+" "-", comparisons, "!", "&" "|".
//
// The compiled form is "DZF1", the 32-bit source length and the source: decompiling gives the
// text back and a compiled formula can be stored in design notes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "NotesApiTypes.h"
#include "NotesStore.h"

namespace dozo::nsf::formula {

constexpr int kMaxDepth = 64;             // nesting of parentheses, calls and unary operators
constexpr int kMaxTreeHeight = 256;       // height of the parsed tree (operator chains)
constexpr size_t kMaxSource = 60000;      // so the compiled form's length fits 16 bits
constexpr char kMagic[4] = {'D', 'Z', 'F', '1'};
constexpr size_t kHeader = 8;

struct Value {
  enum Kind : uint8_t { Text, Number, Time };
  Kind kind = Text;
  std::vector<std::string> texts;
  std::vector<double> numbers;
  std::vector<TIMEDATE> times;

  size_t Size() const { return kind == Text ? texts.size() : kind == Number ? numbers.size() : times.size(); }
  static Value Str(std::string s) { Value v; v.texts.push_back(std::move(s)); return v; }
  static Value Num(double d) { Value v; v.kind = Number; v.numbers.push_back(d); return v; }
  static Value Bool(bool b) { return Num(b ? 1 : 0); }
  static Value Tim(TIMEDATE t) { Value v; v.kind = Time; v.times.push_back(t); return v; }
  bool IsTrue() const { return kind == Number && !numbers.empty() && numbers[0] != 0; }
};

// An item value (type word included) as a formula value; missing or unknown types give "".
Value FromItemValue(const uint8_t* value, size_t length);
// A value with its type word: numbers as a number list, one time or text alone, several as lists.
std::vector<uint8_t> ToItemValue(const Value& v);

struct CompileError {
  STATUS status = 0;
  uint16_t line = 0, column = 0, offset = 0, length = 0;
};

struct Node;
class Program {
 public:
  ~Program();
  // Parses source; on failure returns nothing and fills error.
  static std::shared_ptr<Program> Compile(std::string_view source, CompileError* error);
  const std::string& Source() const { return source_; }
  const std::vector<std::unique_ptr<Node>>& Statements() const { return statements_; }

 private:
  friend class Parser;
  std::string source_;
  std::vector<std::unique_ptr<Node>> statements_;
};

// What a formula sees besides its items.
struct Env {
  const std::vector<ItemRec>* items = nullptr;  // may be null (no note)
  const NoteRow* row = nullptr;
  std::string userName;     // canonical
  std::string mailServer, mailFile;
  int64_t nowHundredths = 0;  // since 1970 GMT
};

struct Result {
  STATUS status = 0;
  Value value;
  bool selected = false;  // the last SELECT (or, without one, the last value) is true
  bool hasSelect = false;
};

Result Evaluate(const Program& program, const Env& env);

// Whether the program is only "[SELECT] Item = \"text\"" (either side), with a text that is not
// empty: a note is then selected only when its first item of that name (upper-case) holds the
// text, or one of its texts, byte for byte. Searches use it to read only the notes that can match.
bool IsItemEqualsText(const Program& program, std::string* uname, std::string* text);
// Adds the names (upper-case) of every item the program can read to unames; false when that
// cannot be told before it runs (an item named by a computed text).
bool ItemsRead(const Program& program, std::vector<std::string>* unames);

// Compiled bytes <-> source.
std::vector<uint8_t> CompiledBytes(std::string_view source);
// The source of compiled bytes; false when they are not a compiled formula of this store.
bool SourceOf(const void* compiled, size_t available, std::string* source);

// The environment of the calling program (user, mail settings, the world's clock).
Env CurrentEnv();

}  // namespace dozo::nsf::formula
