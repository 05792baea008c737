/*
 * Matches a whole name against a pattern, byte by byte and case-sensitively, without recursion.
 */
#include "host/find_file.h"

namespace host {

bool MatchesWildcard(const char* pattern, const char* name) {
  // Greedy match with one backtrack point: the latest "*".
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      // The latest "*" takes one more byte and matching restarts after it: "*ab" on "aab" fails at
      // the second "a", then matches from there.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace host
