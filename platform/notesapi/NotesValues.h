#pragma once
// Item values in the layouts the add-in parses. Every encoded value starts with its type word;
// the decoders take such a value (type word included) and return nothing for another type.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "NotesApiTypes.h"

namespace dozo::nsf {

// Text: the bytes; lines (CR LF or LF) become paragraphs separated by NUL.
std::vector<uint8_t> EncodeText(std::string_view text, bool linesToParagraphs = false);
std::vector<uint8_t> EncodeTextList(const std::vector<std::string>& entries);
std::vector<uint8_t> EncodeNumber(double value);
std::vector<uint8_t> EncodeNumberRange(const std::vector<double>& values);
std::vector<uint8_t> EncodeTime(const TIMEDATE& value);
std::vector<uint8_t> EncodeTimeRange(const std::vector<TIMEDATE>& values);
std::vector<uint8_t> EncodeNoteRefList(const std::vector<UNID>& refs);
// Rich text holding plain text: a paragraph definition and reference, then per line a paragraph
// record and a text run in the default font (10 point, face 1).
std::vector<uint8_t> EncodeRichText(std::string_view plain);
// Paragraph definition 1 that new rich text starts with: left and first-line margins 1440,
// first tab 720.
CDPABDEFINITION DefaultPabDefinition();
constexpr uint32_t kDefaultFontId = (10u << 24) | 1u;

// The "$FILE" value of an attachment (see fileobj:: for the layout).
std::vector<uint8_t> EncodeFileObject(uint32_t objectId, std::string_view name, uint16_t encoding,
                                      uint64_t size, const TIMEDATE& created);

// The value (type word included) made to fit in budget bytes: a text cut on a UTF-8 character
// boundary, a text, number or time list cut to its leading whole entries, any other value
// replaced by an empty text. A value that fits comes back unchanged. budget is at least 2.
std::vector<uint8_t> FitValue(const uint8_t* value, size_t length, size_t budget);

// Text list entries of a text (one entry) or text list value.
std::vector<std::string> DecodeTextList(const uint8_t* value, size_t length);
// List entries of a number range, or the number of a number value.
std::vector<double> DecodeNumberRange(const uint8_t* value, size_t length);
std::vector<TIMEDATE> DecodeTimeRange(const uint8_t* value, size_t length);
// The text runs of rich text, paragraphs joined by CR LF.
std::string DecodeRichText(const uint8_t* value, size_t length);

// 0 when data (without type word) is well formed for the type, else nerr::BadValue. Types whose
// layout the stand-in does not know are accepted as they are.
STATUS CheckValue(uint16_t type, const uint8_t* data, size_t length);

}  // namespace dozo::nsf
