#pragma once
// A small RTF writer and reader for the editor filters: paragraphs of runs with bold, italic,
// underline, point size, face name and text colour. Everything else of RTF is skipped when read
// (unknown control words, pictures, style sheets and other destinations).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "NotesApiTypes.h"

namespace dozo::nsf {

struct RtfRun {
  std::string text;  // UTF-8
  bool bold = false, italic = false, underline = false;
  int points = 12;
  std::string face = "Times New Roman";
  uint32_t rgb = 0;  // 0xRRGGBB
  bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
  std::vector<RtfRun> runs;
  std::string Text() const;
};

struct RtfDocument {
  std::vector<RtfParagraph> paragraphs;
};

// Limits of the reader: the input size, the group nesting and the paragraphs kept.
struct RtfLimits {
  size_t maxInput = 64u << 20;
  int maxDepth = 64;
  size_t maxParagraphs = 1u << 20;
};

std::string WriteRtf(const RtfDocument& document);
// 0 or nerr::BadRtf (no "{\rtf" head, unbalanced groups, too deep, too large); message names what.
STATUS ReadRtf(std::string_view text, RtfDocument& document, std::string* message = nullptr,
               const RtfLimits& limits = {});

}  // namespace dozo::nsf
