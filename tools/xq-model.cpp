// Prints the statement model the SQL parser builds for a statement, or why it was refused.
// Usage: xq-model [--date-format FORMAT] [FILE]   (the statement from FILE or standard input)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "RtlExceptions.h"
#include "xqAnalyzer.h"

int main(int argc, char** argv) {
  std::string format = "m/d/yyyy";
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--date-format") == 0 && i + 1 < argc) {
      format = argv[++i];
    } else if (!file) {
      file = argv[i];
    } else {
      std::fprintf(stderr, "usage: xq-model [--date-format FORMAT] [FILE]\n");
      return 2;
    }
  }
  std::string sql;
  if (file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "xq-model: cannot read %s\n", file);
      return 2;
    }
    sql.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    sql.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::string text;
  try {
    text = dozo::sqlengine::XqDescribeStatement(sql, format);
  } catch (const dozo::Exception& e) {  // a date literal that is no date
    text = std::string("Error: ") + e.what() + "\n";
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return text.rfind("Error: ", 0) == 0 ? 1 : 0;
}
