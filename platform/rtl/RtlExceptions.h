#pragma once
// The one exception base of the system. Every exception knows its class name as the system
// spells it, because logs print "ClassName::message".
#include <exception>
#include <string>

#include "RtlStrings.h"

namespace dozo {

class Exception : public std::exception {
 public:
  explicit Exception(WideString message);
  explicit Exception(const char* utf8Message);
  explicit Exception(const std::string& utf8Message);
  ~Exception() override = default;

  virtual const char* ClassName() const { return "Exception"; }
  // A new exception of this very class carrying only the given message (made with the plain
  // message constructor), so an error caught on one thread can be raised again on another.
  virtual std::exception_ptr Recreate(const WideString& message) const;

  const WideString& Message() const { return message_; }
  void SetMessage(WideString message);
  // "ClassName::message" in UTF-8, the form every log line uses.
  std::string LogText() const;
  // The message in UTF-8.
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  WideString message_;
  std::string utf8_;
};

// Declares an exception class that derives from Base and reports its own name.
#define DOZO_DECLARE_EXCEPTION(Name, Base)                            \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const override { return #Name; }          \
    std::exception_ptr Recreate(const WideString& message) const override { \
      return std::make_exception_ptr(Name(message));                  \
    }                                                                 \
  }

// The run-time library's own exception classes, named as the platform named them.
DOZO_DECLARE_EXCEPTION(EConvertError, Exception);
DOZO_DECLARE_EXCEPTION(EAbort, Exception);
DOZO_DECLARE_EXCEPTION(EListError, Exception);
DOZO_DECLARE_EXCEPTION(EStringListError, Exception);
DOZO_DECLARE_EXCEPTION(EVariantError, Exception);
DOZO_DECLARE_EXCEPTION(EInvalidCast, Exception);
DOZO_DECLARE_EXCEPTION(EInvalidPointer, Exception);
DOZO_DECLARE_EXCEPTION(EInvalidOperation, Exception);
DOZO_DECLARE_EXCEPTION(EOutOfMemory, Exception);
DOZO_DECLARE_EXCEPTION(EExternal, Exception);
DOZO_DECLARE_EXCEPTION(EMathError, Exception);
DOZO_DECLARE_EXCEPTION(EZeroDivide, EMathError);
DOZO_DECLARE_EXCEPTION(EInvalidOp, EMathError);
DOZO_DECLARE_EXCEPTION(EOverflow, EMathError);
DOZO_DECLARE_EXCEPTION(EUnderflow, EMathError);
DOZO_DECLARE_EXCEPTION(EIntError, Exception);
DOZO_DECLARE_EXCEPTION(EDivByZero, EIntError);
DOZO_DECLARE_EXCEPTION(EIntOverflow, EIntError);
DOZO_DECLARE_EXCEPTION(ERangeError, EIntError);
DOZO_DECLARE_EXCEPTION(EInOutError, Exception);
DOZO_DECLARE_EXCEPTION(EStreamError, Exception);
DOZO_DECLARE_EXCEPTION(EFCreateError, EStreamError);
DOZO_DECLARE_EXCEPTION(EFOpenError, EStreamError);
DOZO_DECLARE_EXCEPTION(EReadError, EStreamError);
DOZO_DECLARE_EXCEPTION(EWriteError, EStreamError);
DOZO_DECLARE_EXCEPTION(EDatabaseError, Exception);
DOZO_DECLARE_EXCEPTION(EOSError, Exception);
DOZO_DECLARE_EXCEPTION(EThread, Exception);
DOZO_DECLARE_EXCEPTION(EAssertionFailed, Exception);
DOZO_DECLARE_EXCEPTION(ENotSupportedException, Exception);

// The class name of any exception: ClassName() for ours, "Exception" for foreign ones.
std::string ExceptionClassName(const std::exception& e);
// "ClassName::message" for any exception.
std::string ExceptionLogText(const std::exception& e);

}  // namespace dozo
