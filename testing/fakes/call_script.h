// What every fake of the platform shares: a log of the calls it received,
// with their arguments, and the calls told to fail or to give nothing.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/com_base.h"

namespace fake {

class CallScript {
 public:
  // The next call of `name` returns `hr` (every call, if `always`).
  void Fail(const std::string& name, HRESULT hr, bool always = false);
  // The call of `name` after `successes` successful ones returns `hr`.
  void FailAfter(const std::string& name, int successes, HRESULT hr);
  // `name` succeeds but hands back a null pointer.
  void GiveNothing(const std::string& name);

  // Records a call and returns S_OK or the failure scripted for it.
  HRESULT Record(const std::string& name, const std::string& args = "");
  bool GivesNothing(const std::string& name) const;

  std::vector<std::string> Calls() const;
  // The calls whose names are `name`, with their arguments.
  std::vector<std::string> CallsOf(const std::string& name) const;
  bool WasCalled(const std::string& name) const;
  void Clear();

 private:
  struct Failure {
    HRESULT hr;
    bool always;
    int successes;
  };
  mutable std::mutex lock_;
  std::vector<std::pair<std::string, std::string>> calls_;
  std::map<std::string, Failure> failures_;
  std::map<std::string, bool> nothing_;
};

}  // namespace fake
