#include "RtlExceptions.h"

namespace dozo {

Exception::Exception(WideString message) : message_(std::move(message)), utf8_(WideToUtf8(message_)) {}
Exception::Exception(const char* utf8Message) : Exception(Utf8ToWide(utf8Message ? utf8Message : "")) {}
Exception::Exception(const std::string& utf8Message) : Exception(Utf8ToWide(utf8Message)) {}

void Exception::SetMessage(WideString message) {
  message_ = std::move(message);
  utf8_ = WideToUtf8(message_);
}

std::string Exception::LogText() const { return std::string(ClassName()) + "::" + utf8_; }

std::exception_ptr Exception::Recreate(const WideString& message) const {
  return std::make_exception_ptr(Exception(message));
}

std::string ExceptionClassName(const std::exception& e) {
  if (auto* ours = dynamic_cast<const Exception*>(&e)) return ours->ClassName();
  return "Exception";
}

std::string ExceptionLogText(const std::exception& e) {
  if (auto* ours = dynamic_cast<const Exception*>(&e)) return ours->LogText();
  return std::string("Exception::") + e.what();
}

}  // namespace dozo
