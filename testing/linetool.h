// The loop of the test tools that answer one request a line: each line of
// standard input goes to the tool's answer function, which prints its answer;
// when that raises the library's error, "error " and the message as shownA
// words it stand instead. Every answer ends with a line break and is flushed,
// so a peer reading answer by answer never waits. Error is the library's
// error type (anything with a C-string member `message`); keeping it a
// parameter lets this header stay free of the libraries.
#ifndef ME_TESTING_LINETOOL_H_
#define ME_TESTING_LINETOOL_H_

#include <cstdio>
#include <iostream>
#include <string>

namespace me_testing {

using LineAnswer = void (*)(const std::string& lineA);
using ErrorWording = std::string (*)(const std::string& messageA);

// The message without its first line (the raising function's signature).
inline std::string afterFirstLine(const std::string& messageA) {
  return messageA.substr(messageA.find('\n') + 1);
}

// The message as it is.
inline std::string wholeMessage(const std::string& messageA) { return messageA; }

// The whole message on one line: its line breaks become blanks.
inline std::string onOneLine(const std::string& messageA) {
  std::string line = messageA;
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  return line;
}

template <class Error>
int answerLines(LineAnswer answerA, ErrorWording shownA) {
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      answerA(line);
    } catch (const Error& errorA) {
      printf("error %s", shownA(errorA.message).c_str());
    }
    printf("\n");
    fflush(stdout);
  }
  return 0;
}

}  // namespace me_testing

#endif  // ME_TESTING_LINETOOL_H_
