#include "xqLexRuntime.h"

#include <limits>

namespace dozo::sqlengine {

TCustomLexer::TCustomLexer(std::string_view input) { SetInput(input); }

void TCustomLexer::SetInput(std::string_view input) {
  input_ = input;
  inputPos_ = 0;
  pushBack_.clear();
  LineNo = 0;
  ColNo = 0;
  Text.clear();
  yylval.clear();
  lastWasEnd_ = false;
  failed_ = false;
  fatal_.clear();
  ErrorStream.clear();
  cursor_ = marker_ = 0;
}

int TCustomLexer::GetChar() {
  if (pushBack_.empty() && inputPos_ < input_.size()) {
    // One line: up to LF, or CR LF; a CR followed by anything else stays in the line.
    size_t end = inputPos_;
    size_t next = input_.size();
    while (end < input_.size()) {
      if (input_[end] == '\n') {
        next = end + 1;
        break;
      }
      if (input_[end] == '\r' && end + 1 < input_.size() && input_[end + 1] == '\n') {
        next = end + 2;
        break;
      }
      ++end;
    }
    if (end == input_.size()) next = end;
    ++LineNo;
    ColNo = 1;
    pushBack_.push_back('\n');
    for (size_t i = end; i > inputPos_; --i) pushBack_.push_back(input_[i - 1]);
    inputPos_ = next;
  }
  if (pushBack_.empty()) {
    lastWasEnd_ = true;
    return 0;
  }
  lastWasEnd_ = false;
  const unsigned char c = static_cast<unsigned char>(pushBack_.back());
  pushBack_.pop_back();
  ++ColNo;
  return c;
}

void TCustomLexer::UnGetChar(char c) {
  if (pushBack_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    Fatal("input buffer overflow");
    return;
  }
  pushBack_.push_back(c);
  --ColNo;
}

void TCustomLexer::Fatal(const std::string& message) {
  ErrorStream += "LexLib: " + message + "\n";
  if (!failed_) {
    failed_ = true;
    fatal_ = message;
  }
}

void TCustomLexer::BeginToken() {
  Text.clear();
  cursor_ = marker_ = 0;
  peekEnd_ = false;
}

unsigned char TCustomLexer::Peek() {
  if (cursor_ < Text.size()) return static_cast<unsigned char>(Text[cursor_]);
  const int c = GetChar();
  if (lastWasEnd_) {
    // The end reads as 0 without entering the text, so nothing is given back for it.
    peekEnd_ = true;
    return 0;
  }
  Text.push_back(static_cast<char>(c));
  return static_cast<unsigned char>(c);
}

void TCustomLexer::FinishToken() {
  if (cursor_ > Text.size()) cursor_ = Text.size();
  while (Text.size() > cursor_) {
    UnGetChar(Text.back());
    Text.pop_back();
  }
}

}  // namespace dozo::sqlengine
