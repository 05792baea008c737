/*
 * Logs calls by name and plays back the failures planned for them. Record does both in one step,
 * while GivesNothing only reports a mark that stays until Clear. One mutex guards the log and the
 * plans, so several threads may share a script.
 */
#include "testing/fakes/call_script.h"

namespace fake {

void CallScript::Fail(const std::string& name, HRESULT hr, bool always) {
  // A new plan replaces the name's earlier one.
  std::lock_guard<std::mutex> hold(lock_);
  failures_[name] = Failure{hr, always, 0};
}

void CallScript::FailAfter(const std::string& name, int successes, HRESULT hr) {
  std::lock_guard<std::mutex> hold(lock_);
  // With 2 successes, the third call fails and the fourth succeeds again.
  failures_[name] = Failure{hr, false, successes};
}

void CallScript::GiveNothing(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  nothing_[name] = true;
}

HRESULT CallScript::Record(const std::string& name, const std::string& args) {
  std::lock_guard<std::mutex> hold(lock_);
  // Logged before the plan is looked up, so failing calls are listed too.
  calls_.emplace_back(name, args);
  auto it = failures_.find(name);
  if (it == failures_.end()) return S_OK;
  if (it->second.successes > 0) {
    --it->second.successes;
    return S_OK;
  }
  // Copied first, since erasing destroys the entry.
  const HRESULT hr = it->second.hr;
  if (!it->second.always) failures_.erase(it);
  return hr;
}

bool CallScript::GivesNothing(const std::string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  return nothing_.count(name) != 0;
}

std::vector<std::string> CallScript::Calls() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> names;
  for (const auto& call : calls_) names.push_back(call.first);
  return names;
}

std::vector<std::string> CallScript::CallsOf(const std::string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> args;
  for (const auto& call : calls_) {
    if (call.first == name) args.push_back(call.second);
  }
  return args;
}

// Takes no lock itself: CallsOf does, and the mutex is not recursive.
bool CallScript::WasCalled(const std::string& name) const { return !CallsOf(name).empty(); }

void CallScript::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.clear();
  failures_.clear();
  nothing_.clear();
}

}  // namespace fake
