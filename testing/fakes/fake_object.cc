/*
 * Ties a fake to the platform's log and to the count of live fakes from its constructor to its
 * destructor. As the destructor still writes to that log, a fake must end before its Platform
 * does.
 */
#include "testing/fakes/fake_object.h"

#include <atomic>
#include <cstdio>

#include "testing/fakes/fake_platform.h"

namespace fake {
namespace {
std::atomic<int> liveObjects{0};
}

int LiveObjects() { return liveObjects.load(); }

std::string Number(double value) {
  char text[32];
  // 17 significant digits tell any two doubles apart: 0.1 gives "0.10000000000000001", 0.5 gives
  // "0.5".
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string Narrow(const wchar_t* wide) {
  if (wide == nullptr) return "(null)";
  std::string narrow;
  while (*wide != 0) narrow += static_cast<char>(*wide++);
  return narrow;
}

Fake::Fake(Platform& platform, std::string name) : platform_(platform), name_(std::move(name)) { ++liveObjects; }

Fake::~Fake() {
  // The test holds one level, the assembly job one more while it runs.
  platform_.calls.Record("~" + name_, ComDepth() > 1 ? "nested" : "outer");
  --liveObjects;
}

HRESULT Fake::Call(const std::string& what, const std::string& args) {
  // A fake named "Graph" logs "Graph.Run", and a failure has to be scripted under that same text.
  return platform_.calls.Record(name_ + "." + what, args);
}

bool Fake::GivesNothing(const std::string& what) const { return platform_.calls.GivesNothing(name_ + "." + what); }

}  // namespace fake
