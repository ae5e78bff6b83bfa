// Prints the document model of an HTML file, one element a line in document
// order: tag, id, name, type and href separated by tabs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/browser.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 3;
  std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto doc = win::HtmlDocument::Parse(html);
  for (const auto& e : doc->elements)
    std::printf("%s\t%s\t%s\t%s\t%s\n", e.tag.c_str(), e.id.c_str(), e.name.c_str(), e.type.c_str(),
                e.href.c_str());
  return 0;
}
